; A DOS program for the benchmark of the picture: in mode 10h (640x350)
; it redraws the whole screen every other vertical retrace (about 35
; times a second at DOSBox's 70 Hz), each time in the next of the colours
; 1 to 15, so that no two frames in a row look alike, through the graphics
; controller's set/reset (one write a byte fills all four planes). It creates RUNNING at its first frame; a key ends it,
; and FLIP.LOG then holds the number of frames drawn (a word, least
; significant byte first). Exit code 0.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

SCREEN_BYTES    equ 80 * 350
STATUS_PORT     equ 3DAh

start:
        push cs
        pop ds
        mov ax, 0010h
        int 10h
        mov ax, 0A000h
        mov es, ax
        cld
        mov dx, 3CEh
        mov ax, 0F01h                   ; set/reset on every plane
        out dx, ax
.frame:
        mov dx, 3CEh
        mov al, 00h                     ; set/reset: this frame's colour
        mov ah, [colour]
        out dx, ax
        xor di, di
        mov cx, SCREEN_BYTES / 2
        rep stosw
        inc word [frames]
        cmp word [frames], 1
        jne .shown
        mov dx, running_name
        call touch_file
.shown:
        inc byte [colour]               ; the next colour, 15 followed by 1
        cmp byte [colour], 16
        jb .next
        mov byte [colour], 1
.next:
        call wait_retrace
        call wait_retrace
        mov ah, 01h
        int 16h
        jz .frame
        xor ah, ah
        int 16h
        mov dx, 3CEh
        mov ax, 0001h
        out dx, ax
        mov dx, log_name
        mov cx, 2
        mov si, frames
        call write_file
        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h

; Until the next vertical retrace begins.
wait_retrace:
        mov dx, STATUS_PORT
.out:
        in al, dx
        test al, 8
        jnz .out
.in:
        in al, dx
        test al, 8
        jz .in
        ret

running_name    db 'RUNNING', 0
log_name        db 'FLIP.LOG', 0
colour          db 1
frames          dw 0

%include "test_routines.inc"

        times 64 db 0
stack_top:
        MZ_EXE_END
