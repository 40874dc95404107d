; A DOS test program that leaves a 40x25 text screen (mode 1): "40 COLUMNS"
; in Yellow on Blue at row 1, "END" in White on Red in the last three
; cells of row 25, the cursor at column 21 of row 13. Exit code 40.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        cld
        mov ax, 0001h
        int 10h
        mov ax, 0B800h
        mov es, ax
        mov si, title
        xor di, di
        mov ah, 1Eh
        call put_text
        mov si, last
        mov di, (24 * 40 + 37) * 2
        mov ah, 4Fh
        call put_text
        mov ah, 02h
        xor bh, bh
        mov dx, (12 << 8) | 20
        int 10h
        mov ax, 4C00h | 40
        int 21h

%include "test_routines.inc"

title           db '40 COLUMNS', 0
last            db 'END', 0

        times 256 db 0
stack_top:
        MZ_EXE_END
