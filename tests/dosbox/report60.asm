; A DOS test program that writes a report longer than the screen, as the
; statistics generator does: 60 lines "Report line NN of 60" through DOS
; (int 21h AH=40h to standard output), each ended by CR LF, then it ends
; with exit code 60. Its last 25 rows are lines 37 to 60 and the empty line
; after them, where the cursor stands.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

LINES           equ 60

start:
        push cs
        pop ds
        mov byte [number], 1
.line:
        mov al, [number]
        aam                             ; AH tens, AL units
        add ax, '00'
        mov [line + 12], ah
        mov [line + 13], al
        mov ah, 40h
        mov bx, 1
        mov cx, line_length
        mov dx, line
        int 21h
        inc byte [number]
        cmp byte [number], LINES
        jbe .line
        mov ax, 4C00h | LINES
        int 21h

line            db 'Report line NN of 60', 13, 10
line_length     equ $ - line
number          db 0

        times 256 db 0
stack_top:
        MZ_EXE_END
