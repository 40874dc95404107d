; A DOS test program that redraws its whole screen at each key, as a full-
; screen program does when it changes page: it waits for a key with
; int 16h AH=00h, then writes all 2,000 cells of the 80x25 screen straight
; into video memory, every one of them other than it was. After the N-th
; key (from 1) the cell at row R, column C (from 0) holds the letter
; 'A' + (R * 80 + C + N) mod 26 in colour 1 + (R * 80 + C + N) mod 15 on
; black. Esc ends it with exit code 0.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

ESC_CHARACTER   equ 1Bh
CELLS           equ 80 * 25

start:
        push cs
        pop ds
.key:
        xor ah, ah
        int 16h
        cmp al, ESC_CHARACTER
        je .end
        inc word [keys]
        call redraw
        jmp .key
.end:
        mov ax, 4C00h
        int 21h

redraw:
        push es
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov ax, [keys]                  ; (R * 80 + C + N) for the first cell
        xor dx, dx
        mov bx, 26 * 15                 ; both letter and colour repeat in 390
        div bx
        mov si, dx                      ; SI: that, modulo 390
        mov cx, CELLS
.cell:
        mov ax, si
        mov bl, 26
        div bl
        mov dl, ah
        add dl, 'A'                     ; the letter
        mov ax, si
        mov bl, 15
        div bl
        mov dh, ah
        inc dh                          ; the colour
        mov ax, dx
        stosw
        inc si
        cmp si, 26 * 15
        jb .next
        xor si, si
.next:
        loop .cell
        pop es
        ret

keys            dw 0

        times 256 db 0
stack_top:
        MZ_EXE_END
