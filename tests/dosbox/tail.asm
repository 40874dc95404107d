; A DOS test program: appends what it was given to TAILS.LOG in the current
; directory and ends with an exit code made from its command tail.
;
; Record: the drive and 8.3 name of both FCBs (PSP 5Ch and 6Ch, 12 bytes
; each), then the command tail as DOS keeps it at PSP 80h: its length byte
; and that many bytes. Exit code: the tail's length plus CODE_BASE.
;
; Built as a .COM (nasm -DCOM) and as an MZ .EXE.

%ifndef CODE_BASE
%define CODE_BASE 0
%endif

%ifdef COM
        org 100h
%else
%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top
%endif

start:
        cld
        mov [cs:psp], es
        push cs
        pop ds
        mov dx, log_name
        call open_for_append
        jc .end
        mov ds, [cs:psp]
        mov dx, 5Ch
        mov cx, 12
        mov ah, 40h
        int 21h
        mov dx, 6Ch
        mov cx, 12
        mov ah, 40h
        int 21h
        mov dx, 80h
        xor ch, ch
        mov cl, [80h]
        inc cx
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.end:
        mov ds, [cs:psp]
        mov al, [80h]
        add al, CODE_BASE
        mov ah, 4Ch
        int 21h

%include "test_routines.inc"

log_name        db 'TAILS.LOG', 0
psp             dw 0

%ifndef COM
        times 256 db 0
stack_top:
        MZ_EXE_END
%endif
