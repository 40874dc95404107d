; A DOS test program that leaves a monochrome text screen (mode 7, at
; B000h) in the attributes a monochrome screen shows its own way:
; "UNDERLINE" (01h) at row 1, "INTENSE" (0Fh) at row 2, "REVERSE" (70h) at
; row 3, "NORMAL" (07h) at row 4, "INTENSE UNDERLINE" (09h) at row 5.
; Exit code 7.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        cld
        mov ax, 0007h
        int 10h
        mov ax, 0B000h
        mov es, ax
        mov bx, lines
        xor di, di
.line:
        mov ah, [bx]
        test ah, ah
        jz .done
        lea si, [bx + 1]
        push di
        call put_text
        pop di
        mov bx, si
        add di, 80 * 2
        jmp .line
.done:
        mov ax, 4C07h
        int 21h

%include "test_routines.inc"

; Each line: its attribute, then its text; a zero attribute ends them.
lines           db 01h, 'UNDERLINE', 0
                db 0Fh, 'INTENSE', 0
                db 70h, 'REVERSE', 0
                db 07h, 'NORMAL', 0
                db 09h, 'INTENSE UNDERLINE', 0
                db 0

        times 256 db 0
stack_top:
        MZ_EXE_END
