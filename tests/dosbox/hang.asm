; A DOS test program that never ends by itself: it creates RUNNING in the
; current directory, so that a test knows it has started, and then waits
; in a loop, as a game waits for its player, until DOSBox is ended from
; outside.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        mov dx, running_name
        call touch_file
wait_forever:
        hlt                             ; until the next interrupt
        jmp wait_forever

%include "test_routines.inc"

running_name    db 'RUNNING', 0

        times 64 db 0
stack_top:
        MZ_EXE_END
