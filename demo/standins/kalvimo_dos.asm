; A DOS stand-in for the statistics generator, for trying out how zkmenu
; starts DOS programs through DOSBox: it shows the command tail it was
; given and a made-up report in colour, and ends. Its screen stands in the
; terminal while it runs and stays there after it ends, with "Press any key
; to continue..." after it, as on the PC.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

WHITE_ON_BLUE   equ 1Fh
YELLOW_ON_CYAN  equ 3Eh
STANDARD_OUTPUT equ 1

start:
        mov [cs:psp], ds
        push cs
        pop ds
        mov ax, 0003h                   ; 80x25 colour text, cleared
        int 10h
        mov ax, 0600h                   ; the whole screen White on Blue
        mov bh, WHITE_ON_BLUE
        xor cx, cx
        mov dx, (24 << 8) | 79
        int 10h
        mov ax, 0600h                   ; the title bar
        mov bh, YELLOW_ON_CYAN
        xor cx, cx
        mov dx, (0 << 8) | 79
        int 10h
        mov dx, title
        call print
        mov dx, tail_label
        call print
        ; The tail as DOS gave it, between quotes.
        push ds
        mov ds, [cs:psp]
        xor ch, ch
        mov cl, [80h]
        mov dx, 81h
        mov bx, STANDARD_OUTPUT
        mov ah, 40h
        int 21h
        pop ds
        mov dx, report
        call print
        mov ax, 4C00h
        int 21h

; Writes the "$"-ended text at DS:DX.
print:
        mov ah, 09h
        int 21h
        ret

psp             dw 0
title           db ' KALVIMO - DOS stand-in for the statistics generator', 13, 10, 13, 10, '$'
tail_label      db 'Command tail:  "', '$'
report          db '"', 13, 10, 13, 10
                db 'Started by zkmenu through DOSBox, with the command tail byte for byte.', 13, 10
                db 'This report stays on the terminal after the program has ended.', 13, 10
                db 13, 10
                db '  Games played:     42', 13, 10
                db '  Games won:        17', 13, 10
                db '  Best score:    31337', 13, 10
                db '  Tiles cleared:  9120', 13, 10, 13, 10, '$'

        times 256 db 0
stack_top:
        MZ_EXE_END
