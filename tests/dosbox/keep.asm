; A DOS test program for the kept drive C:: when C:\KEPT.DAT is there it
; ends with exit code 2 (found again); otherwise it writes it and ends with
; exit code 1. Assembled with -DDRIVE_D (KEEPD.EXE) it does the same with
; D:\KEPT.DAT.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        mov ax, 3D00h                   ; open for reading
        mov dx, kept_name
        int 21h
        jc .write
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 4C02h
        int 21h
.write:
        mov ah, 3Ch
        xor cx, cx
        mov dx, kept_name
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 40h
        mov cx, kept_text_length
        mov dx, kept_text
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C01h
        int 21h
.failed:
        mov ax, 4C00h
        int 21h

%ifdef DRIVE_D
kept_name       db 'D:\KEPT.DAT', 0
%else
kept_name       db 'C:\KEPT.DAT', 0
%endif
kept_text       db 'kept'
kept_text_length equ $ - kept_text

        times 64 db 0
stack_top:
        MZ_EXE_END
