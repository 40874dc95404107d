; A DOS test program that never ends by itself: it creates RUNNING in the
; current directory, so that a test knows it has started, and then waits
; in a loop, as a game waits for its player, until DOSBox is ended from
; outside.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        mov ah, 3Ch
        xor cx, cx
        mov dx, running_name
        int 21h
        jc wait_forever
        mov bx, ax
        mov ah, 3Eh
        int 21h
wait_forever:
        hlt                             ; until the next interrupt
        jmp wait_forever

running_name    db 'RUNNING', 0

        times 64 db 0
stack_top:
        MZ_EXE_END
