; A DOS test program that leaves an 80x50 text screen, as a long report
; does: mode 3 with the 8x8 font (int 10h AX=1112h), "TOP OF 50" in Yellow
; on Blue at row 1, "BOTTOM OF 50 ROWS" in White on Red at row 50 and a "#"
; in its last cell, the cursor at column 11 of row 49. Exit code 50.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        cld
        mov ax, 0003h
        int 10h
        mov ax, 1112h
        xor bl, bl
        int 10h
        mov ax, 0B800h
        mov es, ax
        mov si, top
        xor di, di
        mov ah, 1Eh
        call put_text
        mov si, bottom
        mov di, 49 * 80 * 2
        mov ah, 4Fh
        call put_text
        mov word [es:(49 * 80 + 79) * 2], 1F00h | '#'
        mov ah, 02h
        xor bh, bh
        mov dx, (48 << 8) | 10
        int 10h
        mov ax, 4C00h | 50
        int 21h

%include "test_routines.inc"

top             db 'TOP OF 50', 0
bottom          db 'BOTTOM OF 50 ROWS', 0

        times 256 db 0
stack_top:
        MZ_EXE_END
