; A DOS test program that uses graphics: it switches to mode 13h (320x200
; in 256 colours), draws a line across the top, waits for a key with
; int 16h AH=00h and ends with exit code 13, leaving the mode as it is.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        mov ax, 0013h
        int 10h
        mov ax, 0A000h
        mov es, ax
        xor di, di
        mov al, 4                       ; red
        mov cx, 320
        cld
        rep stosb
        xor ah, ah
        int 16h
        mov ax, 4C0Dh
        int 21h

        times 64 db 0
stack_top:
        MZ_EXE_END
