; A DOS test program that runs until it is told to end: it creates RUNNING
; in the current directory, so that a test knows it has started, and ends
; (exit code 0) once the test has created GO there, looking for it at each
; tick of the PC's timer.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        mov dx, running_name
        call touch_file
.wait:
        hlt                             ; until the next interrupt
        mov ax, 3D00h
        mov dx, go_name
        int 21h
        jc .wait
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h

%include "test_routines.inc"

running_name    db 'RUNNING', 0
go_name         db 'GO', 0

        times 64 db 0
stack_top:
        MZ_EXE_END
