; A DOS test program that leaves a text screen behind, as the statistics
; generator does: it clears the screen to White on Blue, writes its command
; tail in Light Cyan on Blue at column 5 of row 3, "TOTAL" in blinking Yellow
; on Red at column 1 of row 25 and a "#" in the bottom-right cell, and
; leaves the cursor at column 41 of row 13. Exit code 9.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

SCREEN_SEGMENT  equ 0B800h
WHITE_ON_BLUE   equ 1Fh
CYAN_ON_BLUE    equ 1Bh
YELLOW_ON_RED   equ 0CEh                ; blink bit set: the background is Red

start:
        cld
        mov ax, 0003h                   ; 80x25 colour text
        int 10h
        mov ax, SCREEN_SEGMENT
        mov es, ax
        xor di, di
        mov ax, (WHITE_ON_BLUE << 8) | ' '
        mov cx, 80 * 25
        rep stosw
        ; The tail from the PSP (DS still points there).
        mov si, 81h
        xor ch, ch
        mov cl, [80h]
        mov di, (2 * 80 + 4) * 2
        mov ah, CYAN_ON_BLUE
.tail:
        jcxz .tail_done
        lodsb
        stosw
        dec cx
        jmp .tail
.tail_done:
        push cs
        pop ds
        mov si, total
        mov di, (24 * 80) * 2
        mov ah, YELLOW_ON_RED
        call put_text
        mov word [es:(24 * 80 + 79) * 2], (WHITE_ON_BLUE << 8) | '#'
        mov ah, 02h                     ; cursor to column 41, row 13
        xor bh, bh
        mov dx, (12 << 8) | 40
        int 10h
        mov ax, 4C09h
        int 21h

%include "test_routines.inc"

total   db 'TOTAL', 0

        times 256 db 0
stack_top:
        MZ_EXE_END
