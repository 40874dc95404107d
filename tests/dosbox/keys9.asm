; A DOS test program that reads the keyboard as games do: its own int 9
; handler takes every byte the keyboard sends from port 60h (presses,
; releases, the E0h before the grey keys) and keeps them, and the BIOS
; sees none of them. It creates RUNNING once its handler is in place;
; when the release of Esc (81h) comes it puts the BIOS's handler back,
; writes the bytes to KEYS9.LOG and ends with exit code 9.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

ESC_RELEASE     equ 81h
ROOM            equ 512

start:
        push cs
        pop ds
        mov ax, 3509h                   ; the BIOS's handler, to put back
        int 21h
        mov [old_handler], bx
        mov [old_handler + 2], es
        mov dx, handler
        mov ax, 2509h
        int 21h
        mov dx, running_name
        call touch_file
.wait:
        hlt
        cmp byte [done], 0
        je .wait
        push ds
        lds dx, [old_handler]
        mov ax, 2509h
        int 21h
        pop ds
        mov dx, log_name
        mov cx, [count]
        mov si, bytes
        call write_file
        mov ax, 4C09h
        int 21h

handler:
        push ax
        push bx
        push ds
        push cs
        pop ds
        in al, 60h
        mov bx, [count]
        cmp bx, ROOM
        jae .full
        mov [bytes + bx], al
        inc word [count]
.full:
        cmp al, ESC_RELEASE
        jne .ack
        mov byte [done], 1
.ack:
        mov al, 20h                     ; end of interrupt
        out 20h, al
        pop ds
        pop bx
        pop ax
        iret

running_name    db 'RUNNING', 0
log_name        db 'KEYS9.LOG', 0
old_handler     dd 0
count           dw 0
done            db 0
bytes           times ROOM db 0

%include "test_routines.inc"

        times 64 db 0
stack_top:
        MZ_EXE_END
