; A DOS program for the benchmark of the picture: in mode 10h (640x350)
; it fills a square of 64x64 pixels in the middle of the screen with
; white, creates RUNNING, and at each key (int 16h AH=00h) inverts the
; square (white to black and back); Esc ends it with exit code 0.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

ROW_BYTES       equ 80
SQUARE_LEFT     equ 36                  ; byte of pixel 288
SQUARE_TOP      equ 143
SQUARE_BYTES    equ 8                   ; 64 pixels
SQUARE_ROWS     equ 64

start:
        push cs
        pop ds
        mov ax, 0010h
        int 10h
        mov ax, 0A000h
        mov es, ax
        cld
        mov dx, 3C4h                    ; every plane
        mov ax, 0F02h
        out dx, ax
        mov al, 0FFh
        call fill_square
        mov dx, running_name
        call touch_file
.key:
        xor ah, ah
        int 16h
        cmp al, 1Bh
        je .end
        not byte [shade]
        mov al, [shade]
        call fill_square
        jmp .key
.end:
        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h

; The square in AL's bit pattern on every plane.
fill_square:
        mov di, SQUARE_TOP * ROW_BYTES + SQUARE_LEFT
        mov bx, SQUARE_ROWS
.row:
        mov cx, SQUARE_BYTES
        rep stosb
        add di, ROW_BYTES - SQUARE_BYTES
        dec bx
        jnz .row
        ret

running_name    db 'RUNNING', 0
shade           db 0FFh

%include "test_routines.inc"

        times 64 db 0
stack_top:
        MZ_EXE_END
