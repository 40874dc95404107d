; A DOS test program with the mouse: it switches to mode 10h (640x350),
; resets the mouse driver (int 33h AX=0) and shows its pointer, creates
; RUNNING, then asks the driver for the left button's presses (AX=5,
; BX=0) until one has come, however short. It writes where the pointer
; was at that press (CX, DX: two words, least significant byte first) to
; MOUSE.LOG, goes back to text mode 3 and ends with exit code 33; with no
; mouse driver it ends at once with exit code 1.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

start:
        push cs
        pop ds
        mov ax, 0010h
        int 10h
        xor ax, ax
        int 33h
        cmp ax, 0FFFFh
        je .driver
        mov ax, 4C01h
        int 21h
.driver:
        mov ax, 1
        int 33h
        mov dx, running_name
        call touch_file
.ask:
        mov ax, 5
        xor bx, bx
        int 33h
        test bx, bx
        jz .ask
        mov [position], cx
        mov [position + 2], dx
        mov dx, log_name
        mov cx, 4
        mov si, position
        call write_file
        mov ax, 0003h
        int 10h
        mov ax, 4C21h
        int 21h

running_name    db 'RUNNING', 0
log_name        db 'MOUSE.LOG', 0
position        dd 0

%include "test_routines.inc"

        times 64 db 0
stack_top:
        MZ_EXE_END
