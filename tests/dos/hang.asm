; A DOS test program that never ends by itself: it waits in a loop, as a
; game waits for its player, until DOSBox is ended from outside.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        hlt                             ; wait for the next interrupt
        jmp start

        times 64 db 0
stack_top:
        MZ_EXE_END
