; A DOS test program that stays resident on the timer, as a TSR does: it
; hooks int 08h (its handler counts ticks and passes each on to the handler
; it found) and ends with int 21h AH=31h, exit code 31h, keeping itself in
; memory. Whatever hooked int 08h before it is then called through it for
; as long as DOSBox runs.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

PSP_PARAGRAPHS  equ 10h

start:
        push cs
        pop ds
        mov ax, 3508h
        int 21h
        mov [old_int08], bx
        mov [old_int08 + 2], es
        mov ax, 2508h
        mov dx, timer
        int 21h
        mov dx, PSP_PARAGRAPHS + (resident_end - mz_code_start + 15) / 16
        mov ax, 3131h
        int 21h

timer:
        inc word [cs:ticks]
        jmp far [cs:old_int08]

old_int08       dd 0
ticks           dw 0

        times 64 db 0
stack_top:
resident_end:
        MZ_EXE_END
