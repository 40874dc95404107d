; A DOS stand-in for the game, for trying out how zkmenu shows a DOS
; program in graphics: it switches to EGA graphics (mode 10h, 640x350 in
; 16 colours), draws the sixteen colours as a board, writes the command
; tail it was given, and lets the user paint on the board with the mouse.
; A key ends it; it puts the text screen back as the game does.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

BLACK           equ 0
LIGHT_GREY      equ 7
YELLOW          equ 14
WHITE           equ 15
BOARD_TOP       equ 5                   ; character rows of mode 10h, 14 pixels each
BOARD_BOTTOM    equ 20
BRUSH           equ 8                   ; pixels a side of a brush mark

start:
        mov [cs:psp], ds
        push cs
        pop ds
        mov ax, 0010h
        int 10h
        call draw_board
        mov dx, 0102h
        mov si, title
        mov bl, YELLOW
        call write_at
        mov dx, 0302h
        mov si, tail_label
        mov bl, WHITE
        call write_at
        call write_tail
        mov dx, 1602h
        mov si, help
        mov bl, LIGHT_GREY
        call write_at
        call mouse_on
.wait:
        mov ah, 01h                     ; a key ends the game
        int 16h
        jnz .done
        call paint_under_pointer
        hlt                             ; until the next tick or key
        jmp .wait
.done:
        xor ah, ah
        int 16h
        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h

; Sixteen columns of five character cells, one a colour, from row
; BOARD_TOP to BOARD_BOTTOM: the BIOS fills a window in graphics with the
; colour in BH.
draw_board:
        xor bh, bh
        xor cl, cl
.column:
        mov ax, 0600h
        mov ch, BOARD_TOP
        mov dh, BOARD_BOTTOM
        mov dl, cl
        add dl, 4
        int 10h
        add cl, 5
        inc bh
        cmp bh, 16
        jb .column
        ret

; Writes the zero-ended text at DS:SI from row DH, column DL, in colour BL.
write_at:
        mov ah, 02h
        xor bh, bh
        int 10h
.letter:
        lodsb
        test al, al
        jz .written
        call put_letter
        jmp .letter
.written:
        ret

; The letter in AL at the cursor, in colour BL.
put_letter:
        mov ah, 0Eh
        xor bh, bh
        int 10h
        ret

; The command tail as DOS gave it, between quotes, after the cursor.
write_tail:
        push ds
        mov ds, [cs:psp]
        mov si, 81h
        xor ch, ch
        mov cl, [80h]
        jcxz .closed
.letter:
        lodsb
        call put_letter
        loop .letter
.closed:
        pop ds
        mov al, '"'
        jmp put_letter

; The mouse, where a driver is: its pointer shown, and `mouse` set.
mouse_on:
        xor ax, ax
        int 33h
        test ax, ax
        jz .none
        mov byte [mouse], 1
        mov ax, 0001h
        int 33h
.none:
        ret

; A mark where a button was pressed since the last look, then at the
; pointer while a button is held: white for the left button, black for
; the right. A click shorter than a tick still leaves its mark.
paint_under_pointer:
        cmp byte [mouse], 0
        je .idle
        mov byte [brush_colour], WHITE
        xor bx, bx
        call paint_presses
        mov byte [brush_colour], BLACK
        mov bx, 1
        call paint_presses
        mov ax, 0003h
        int 33h
        test bx, 3
        jz .idle
        mov byte [brush_colour], WHITE
        test bx, 1
        jnz .held
        mov byte [brush_colour], BLACK
.held:
        jmp paint_at
.idle:
        ret

; Presses of button BX since the last look: a mark where the last was.
paint_presses:
        mov ax, 0005h
        int 33h
        test bx, bx
        jz paint_at.none
        ; falls through with the position of the last press in CX, DX

; A mark at CX, DX in brush_colour, with the pointer off while we draw
; under it.
paint_at:
        mov [brush_x], cx
        mov [brush_y], dx
        mov ax, 0002h
        int 33h
        call draw_mark
        mov ax, 0001h
        int 33h
.none:
        ret

; A BRUSH x BRUSH square from (brush_x, brush_y), pixel by pixel.
draw_mark:
        mov dx, [brush_y]
        mov di, BRUSH
.row:
        mov cx, [brush_x]
        mov si, BRUSH
.pixel:
        mov ah, 0Ch
        mov al, [brush_colour]
        xor bh, bh
        int 10h
        inc cx
        dec si
        jnz .pixel
        inc dx
        dec di
        jnz .row
        ret

psp             dw 0
mouse           db 0
brush_colour    db 0
brush_x         dw 0
brush_y         dw 0
title           db 'ZANDORIK - DOS stand-in for the game, in EGA graphics', 0
tail_label      db 'Command tail: "', 0
help            db 'Paint with the mouse (left white, right black); any key ends.', 0

        times 256 db 0
stack_top:
        MZ_EXE_END
