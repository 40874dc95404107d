; ZKSTART.COM: runs inside DOSBox and starts one DOS program for zkmenu.
;
; zkmenu cannot hand a command line to a program through DOSBox's shell:
; the shell cuts it at "|", "<" and ">", expands "%" and strips trailing
; blanks. So zkmenu writes each request into a file on this program's own
; drive, and this program starts the program itself with DOS's EXEC call,
; the command tail byte for byte, and writes back how it ended and what it
; left on the text screen. While the program runs, its text screen and the
; keys typed for it travel over the live link (COM1) between this program
; and zkmenu, so that the terminal shows the screen and its keys reach the
; program.
;
; Requests are D:\ZKSTART.RQ0, D:\ZKSTART.RQ1, ... up to RQ9, done in that
; order until one is missing; each gets its report D:\ZKSTART.RP0, ... .
;
; ---- The request (4352 bytes; a shorter one is not run, and its report
; ---- says it could not be read) ---------------------------------------
;   0    the command tail as DOS keeps it at PSP 80h: length, up to 126
;        bytes, carriage return (128 bytes in all)
;   128  the program's DOS path, ending with a zero byte (128 bytes)
;   256  the link's token: 32 ASCII characters; 32 zero bytes: no link
;   288  flags: bit 0 = put the screen at 352 into video memory (mode 3)
;        and the cursor below on it before the program starts
;   289  the COM port's I/O base (a word) and 291 its IRQ: COM1 (3F8h, 4)
;        is the only one used
;   292  cursor column, 293 cursor row (from 0), 294 cursor start line,
;        295 cursor end line
;   352  the 80x25 screen zkmenu shows: character and attribute per cell
;
; ---- The live link (when the token is not zeros) -------------------------
; COM1 at 115200 baud, 8N1, its FIFO where the UART has one; DOSBox
; connects it to zkmenu's TCP listener on 127.0.0.1. This program first
; sends the token, its 32 characters as they stand (no frame); zkmenu keeps
; the connection only when they are the token it wrote. Everything after
; that, both ways, goes in frames:
;
;   7Eh  type  length  payload (length bytes)  check
;
; where check is the low byte of the sum of type, length and the payload's
; bytes. A receiver that finds a frame whose check does not match, a type
; it does not know or a length longer than its type has, or a byte other
; than 7Eh where a frame should start, drops that one byte and looks for the
; next 7Eh: either side resynchronises on its own.
;
; Sent by this program (rows and columns count from 0, as the BIOS counts):
;   01h MODE    video mode, columns, rows, active page, blink (1: bit 7 of
;               an attribute blinks; 0: it makes the background bright)
;   02h CURSOR  column, row, start line, end line (the BIOS cursor shape;
;               bit 5 of the start line hides the cursor)
;   03h CELLS   row, column, then (character, attribute) pairs along the row
;   04h TEXT    row, column, attribute, then characters along the row, all
;               in that attribute
;   05h SCROLL  n: every row moves up n rows; the bottom n rows become
;               blanks (20h) in attribute 07h
;   06h SHOW    an update is complete: draw it now
;   07h END     kind of ending, exit code (AH and AL of int 21h AH=4Dh); the
;               program's final screen came before it
;   08h FILL    row, column, count (a word), character, attribute: count
;               cells from there on, running on across rows, all that cell
;   09h ROOM    keys taken (KEY frames received, modulo 256), free places
;               in the BIOS keyboard buffer after them
;   0Ah SWITCH  the frames that follow come on the other channel (below);
;               with a payload of 01h, on the file: the file starts again
;   0Bh ROWS    row, length (a word): then, after the frame's check,
;               `length` bytes of cells from column 0 of that row on, as
;               they stand in video memory; the check covers the header
;               alone (ROWS goes on the file only, which loses nothing)
; Received from zkmenu:
;   81h KEY     scan code, character (as int 16h AH=00h returns them): put
;               into the BIOS keyboard buffer; zkmenu sends no more than
;               the last ROOM leaves room for, so none is lost
;   82h ACK     the END came: this program may end
;   83h REFRESH send the whole screen again (zkmenu lost frames)
;   84h FAST    zkmenu found the token in the link's file: use the file
;
; The link's file. The serial line carries about 11 kB a second; a whole
; screen is 4,000 bytes. So this program also writes its frames into
; D:\ZKLINK.DAT, which zkmenu made before DOSBox started (in the run's
; directory, which only its user can enter) and reads as it grows. The
; token goes first into the file too; once zkmenu has found it there it
; sends FAST, and the updates go to the file, each written with DOS's own
; calls and handed to the host file at once (a seek: DOSBox's AH=68h does
; nothing). While DOS is inside a read (int 21h AH=3Fh), whose buffer a
; write of ours would spoil, the updates go on the serial line again. Each
; move is marked by SWITCH as the last frame on the channel it leaves, so
; that zkmenu, which reads the file only while it is the channel, takes
; the frames of both in the order they were made. A file that has grown
; to about a megabyte ends with SWITCH 01h; once zkmenu has answered with
; FAST again (it has read the file to its end), the file is cut back to
; its token and the updates go on there.
;
; An update is what changed since the last one: MODE when the mode, the
; columns, the rows, the page or the blink bit changed, SCROLL when the
; screen scrolled (by the whole height when the geometry changed or zkmenu
; asked for REFRESH: that makes every row blank, and only what is not blank
; follows), cells as FILL, TEXT or CELLS on the serial line and as FILL or
; ROWS on the file (never a change the terminal cannot show: the
; foreground of a blank), CURSOR when the cursor moved or changed its
; shape, ROOM when the keyboard buffer's room or the keys taken changed,
; then SHOW. Text modes are 0 to 3 (B800h) and 7 (B000h), up to
; 80x50; in any other mode only MODE goes out. Updates are made on the
; timer's tick once the last one has gone out, and at once when the program
; waits for a key through int 16h (DOS's key reads come through it too). At
; the end: the final update, END, then up to a second's wait for ACK (bytes
; still on their way when DOSBox ends are lost). Bytes zkmenu sends before
; the token has come are lost: setting COM1 up empties its FIFO.
;
; ---- The report ---------------------------------------------------------
; "ZKR2": a 32-byte header, then the text screen when the program left a
; text mode: columns x rows characters with their attributes, from the
; active page.
;   0    "ZKR2"
;   4    outcome: 0 the program ran, 1 DOS could not start it, 2 the request
;        could not be read, 3 the memory could not be given back
;   5    how it ended (AH of int 21h AH=4Dh: 0 normal, 1 Ctrl-C, 2 critical
;        error, 3 stayed resident)
;   6    its exit code (AL of int 21h AH=4Dh)
;   7    DOS's error code when it could not be started (a word)
;   9    video mode, 10 columns, 11 active page, 12 rows minus one
;   13   cursor column, 14 cursor row (both 0-based), 15 cursor start line,
;        16 cursor end line
;   17   blink: 1 when bit 7 of an attribute blinks, 0 for bright
;        backgrounds (bit 5 of 0040:0065)
;   18   zeros up to 31
;   32   the screen, when the mode is a text mode

bits 16
cpu 386
org 100h

REQUEST_HEAD    equ 352                 ; the request without its screen
REQUEST_SCREEN  equ 80 * 25 * 2
TAIL_SIZE       equ 128
TOKEN_AT        equ 256
TOKEN_SIZE      equ 32
FLAGS_AT        equ 288
FLAG_SCREEN     equ 1
CURSOR_AT       equ 292

HEADER_SIZE     equ 32

BIOS_DATA       equ 40h

RAN             equ 0
NOT_STARTED     equ 1
NO_REQUEST      equ 2
NO_MEMORY       equ 3

start:
        cld
        mov sp, stack_top
        call clear_report
        ; Give back all memory but our own, so that the program can have it.
        mov bx, program_end + 15         ; offsets count from our PSP
        shr bx, 4
        mov ah, 4Ah
        int 21h
        jnc .next
        mov byte [outcome], NO_MEMORY
        call write_report
        jmp finish
.next:
        call read_request
        jc finish                       ; no request left
        call run_request
        call write_report
        inc byte [request_digit]
        inc byte [report_digit]
        cmp byte [request_digit], '9'
        jbe .next
finish:
        ; A program that hooked a vector after us and stays resident still
        ; calls our handlers through it: then our code has to stay too (see
        ; hooks_remove).
        cmp byte [hooks_stuck], 0
        jne .resident
        mov ax, 4C00h
        int 21h
.resident:
        mov dx, program_end + 15
        shr dx, 4
        mov ax, 3100h
        int 21h

; ---- One request --------------------------------------------------------

; Reads the request named by request_name into `request`, its screen into
; the link's shadow copy of the screen. Carry set when there is none; a
; request that is there but short is reported and skipped (carry clear,
; outcome NO_REQUEST, nothing to run).
read_request:
        call clear_report
        mov ax, 3D00h
        mov dx, request_name
        int 21h
        jc .none
        mov bx, ax
        mov ah, 3Fh
        mov cx, REQUEST_HEAD
        mov dx, request
        int 21h
        jc .short
        cmp ax, REQUEST_HEAD
        jb .short
        mov ah, 3Fh
        mov cx, REQUEST_SCREEN
        mov dx, shadow
        int 21h
        jc .short
        cmp ax, REQUEST_SCREEN
        jb .short
        mov ah, 3Eh
        int 21h
        mov byte [outcome], RAN
        clc
        ret
.short:
        mov ah, 3Eh
        int 21h
        mov byte [outcome], NO_REQUEST
        clc
        ret
.none:
        stc
        ret

run_request:
        cmp byte [outcome], RAN
        jne .done
        call parse_fcbs
        call link_prepare
        call exec_program
        jc .failed
        mov ah, 4Dh
        int 21h
        mov [ending_kind], ah
        mov [exit_code], al
        call link_finish
        call save_video_state
.done:
        ret
.failed:
        mov byte [outcome], NOT_STARTED
        mov [dos_error], ax
        ; No program, no ending to tell: the report says why.
        call link_stop
        ret

; The two FCBs a program finds at PSP 5Ch and 6Ch: the first two names of
; its command tail, as COMMAND.COM parses them.
parse_fcbs:
        mov di, fcb1
        call clear_fcb
        mov di, fcb2
        call clear_fcb
        mov si, request + 1
        mov di, fcb1
        mov ax, 2901h
        int 21h
        mov di, fcb2
        mov ax, 2901h
        int 21h
        ret

clear_fcb:
        push di
        mov cx, FCB_SIZE
        xor al, al
        rep stosb
        pop di
        ret

; EXEC may lose every register but CS:IP, so the stack is kept in our code
; segment.
exec_program:
        mov [param_tail + 2], cs
        mov [param_fcb1 + 2], cs
        mov [param_fcb2 + 2], cs
        mov [saved_sp], sp
        mov dx, request + TAIL_SIZE
        mov bx, param_block
        mov ax, 4B00h
        int 21h
        mov [cs:exec_result], ax         ; mov keeps the carry flag
        mov ax, cs                       ; a .COM's stack is in its code segment
        cli
        mov ss, ax
        mov sp, [cs:saved_sp]
        sti
        mov ax, [cs:exec_result]
        push cs
        pop ds
        push cs
        pop es
        cld
        ret

; ---- The screen the program left -------------------------------------

; The header's video fields, from the BIOS data area as the link reads it.
save_video_state:
        call read_screen_state
        mov al, [now_mode]
        mov [video_mode], al
        mov al, [now_columns]
        mov [video_columns], al
        mov al, [now_page]
        mov [video_page], al
        mov al, [now_rows]
        dec al
        mov [video_rows], al
        mov ax, [now_cursor]
        mov [cursor_column], ax          ; column, row
        mov ax, [now_cursor + 2]
        mov [cursor_start], ax           ; start line, end line
        mov al, [now_blink]
        mov [video_blink], al
        ret

; ---- The report -----------------------------------------------------------

clear_report:
        mov di, report
        mov cx, HEADER_SIZE
        xor al, al
        rep stosb
        mov word [report], 'ZK'
        mov word [report + 2], 'R2'
        mov byte [video_mode], 0FFh      ; no screen unless the program ran
        ret

write_report:
        mov ah, 3Ch
        xor cx, cx
        mov dx, report_name
        int 21h
        jc .done
        mov bx, ax
        mov ah, 40h
        mov cx, HEADER_SIZE
        mov dx, report
        int 21h
        mov al, [video_mode]
        call is_text_mode
        jc .close
        ; The visible page starts at the offset the BIOS keeps at 40h:4Eh.
        mov cx, [page_cells]
        shl cx, 1
        push ds
        mov dx, [now_page_offset]
        mov ds, [now_segment]
        mov ah, 40h
        int 21h
        pop ds
.close:
        mov ah, 3Eh
        int 21h
.done:
        ret

; Carry clear when AL is a text mode: 0 to 3 and 7.
is_text_mode:
        cmp al, 7
        je .text
        cmp al, 3
        ja .graphics
.text:
        clc
        ret
.graphics:
        stc
        ret

%include "link_port.inc"
%include "link_screen.inc"

; ---- Data -----------------------------------------------------------------

request_name    db 'D:\ZKSTART.RQ'
request_digit   db '0', 0
report_name     db 'D:\ZKSTART.RP'
report_digit    db '0', 0

FCB_SIZE        equ 37

param_block:
param_environment dw 0                   ; the program gets a copy of ours
param_tail      dw request, 0
param_fcb1      dw fcb1, 0
param_fcb2      dw fcb2, 0

report:
                db 'ZKR2'
outcome         db 0
ending_kind     db 0
exit_code       db 0
dos_error       dw 0
video_mode      db 0
video_columns   db 0
video_page      db 0
video_rows      db 0
cursor_column   db 0
cursor_row      db 0
cursor_start    db 0
cursor_end      db 0
video_blink     db 0
                times HEADER_SIZE - ($ - report) db 0

section .bss
fcb1            resb FCB_SIZE
fcb2            resb FCB_SIZE
request         resb REQUEST_HEAD
saved_sp        resw 1
exec_result     resw 1
stack           resb 512
stack_top:
program_end:
