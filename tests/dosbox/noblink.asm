; A DOS test program that turns blinking off (int 10h AX=1003h BL=0), so
; that bit 7 of an attribute makes the background bright: "BRIGHT" in
; Yellow on Light Red (CEh) at row 1, "LIGHT BLUE" in White on Light Blue
; (9Fh) at row 2, "PLAIN" in White on Blue (1Fh) at row 3. Exit code 3.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        cld
        mov ax, 0003h
        int 10h
        mov ax, 1003h
        xor bl, bl
        int 10h
        mov ax, 0B800h
        mov es, ax
        mov si, bright
        xor di, di
        mov ah, 0CEh
        call put_text
        mov si, light_blue
        mov di, 80 * 2
        mov ah, 9Fh
        call put_text
        mov si, plain
        mov di, 2 * 80 * 2
        mov ah, 1Fh
        call put_text
        mov ax, 4C03h
        int 21h

%include "test_routines.inc"

bright          db 'BRIGHT', 0
light_blue      db 'LIGHT BLUE', 0
plain           db 'PLAIN', 0

        times 256 db 0
stack_top:
        MZ_EXE_END
