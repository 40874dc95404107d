; A DOS test program in EGA graphics: it switches to mode 10h (640x350 in
; 16 colours) and draws 16 upright bars, each 40 pixels wide, in colours
; 0 to 15 from left to right, writing the planes through the sequencer's
; map mask. It creates RUNNING once they are drawn, waits for a key with
; int 16h AH=00h, goes back to text mode 3, writes "Back in text" there
; with int 10h, waits for another key and ends with exit code 16.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

BAR_BYTES       equ 5                   ; 40 pixels, 8 to a byte
ROW_BYTES       equ 80
ROWS            equ 350

start:
        push cs
        pop ds
        mov ax, 0010h
        int 10h
        mov ax, 0A000h
        mov es, ax
        cld
        mov bl, 1                       ; colour 0 is the screen's black already
.bar:
        mov dx, 3C4h                    ; sequencer: map mask = the colour's planes
        mov al, 02h
        out dx, al
        inc dx
        mov al, bl
        out dx, al
        xor ax, ax
        mov al, bl
        mov cx, BAR_BYTES
        mul cx                          ; AX = first byte of the bar in each row
        mov di, ax
        mov dx, ROWS
.row:
        mov cx, BAR_BYTES
        mov al, 0FFh
        rep stosb
        add di, ROW_BYTES - BAR_BYTES
        dec dx
        jnz .row
        inc bl
        cmp bl, 16
        jb .bar
        mov dx, 3C4h                    ; every plane again, as the BIOS left it
        mov ax, 0F02h
        out dx, ax
        mov dx, running_name
        call touch_file
        xor ah, ah
        int 16h
        mov ax, 0003h
        int 10h
        mov si, back_text
.letter:
        lodsb
        test al, al
        jz .written
        mov ah, 0Eh
        xor bx, bx
        int 10h
        jmp .letter
.written:
        xor ah, ah
        int 16h
        mov ax, 4C10h
        int 21h

running_name    db 'RUNNING', 0
back_text       db 'Back in text', 0

%include "test_routines.inc"

        times 64 db 0
stack_top:
        MZ_EXE_END
