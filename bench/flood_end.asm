; The benchmark's flood: 500 lines of 78 characters ("Flood line NNN " and
; a pattern that moves from line to line) through DOS (int 21h AH=40h to
; standard output), each ended by CR LF, as fast as DOS takes them. Right
; after the last one it creates FLOOD.END in the current directory, which
; the benchmark sees appear on the host at once: the moment of the last
; write. Then it waits for a key (int 16h AH=00h) and ends with exit code 0.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

LINES           equ 500
PATTERN_AT      equ 15
PATTERN_LENGTH  equ 63

start:
        push cs
        pop ds
        mov word [number], 1
.line:
        ; Its number, in three digits.
        mov ax, [number]
        mov bl, 100
        div bl                          ; AL hundreds, AH the rest
        add al, '0'
        mov [line + 11], al
        mov al, ah
        aam
        add ax, '00'
        mov [line + 12], ah
        mov [line + 13], al
        ; The pattern: letters from one that moves with the number.
        mov di, line + PATTERN_AT
        mov ax, [number]
        mov bl, 26
        div bl
        mov al, ah
        mov cx, PATTERN_LENGTH
.pattern:
        mov dl, al
        add dl, 'A'
        mov [di], dl
        inc di
        inc al
        cmp al, 26
        jb .next_letter
        xor al, al
.next_letter:
        loop .pattern
        mov ah, 40h
        mov bx, 1
        mov cx, line_length
        mov dx, line
        int 21h
        inc word [number]
        cmp word [number], LINES
        jbe .line
        ; The mark of the last write.
        mov ah, 3Ch
        xor cx, cx
        mov dx, mark_name
        int 21h
        jc .wait
        mov bx, ax
        mov ah, 3Eh
        int 21h
.wait:
        xor ah, ah
        int 16h
        mov ax, 4C00h
        int 21h

mark_name       db 'FLOOD.END', 0
line            db 'Flood line NNN '
                times PATTERN_LENGTH db '.'
                db 13, 10
line_length     equ $ - line
number          dw 0

        times 256 db 0
stack_top:
        MZ_EXE_END
