; ZKSTART.COM: runs inside DOSBox and starts one DOS program for zkmenu.
;
; zkmenu cannot hand a command line to a program through DOSBox's shell:
; the shell cuts it at "|", "<" and ">", expands "%" and strips trailing
; blanks. So zkmenu writes each request into a file on this program's own
; drive, and this program starts the program itself with DOS's EXEC call,
; the command tail byte for byte, and writes back how it ended and what it
; left on the text screen.
;
; Requests are D:\ZKSTART.RQ0, D:\ZKSTART.RQ1, ... up to RQ9, done in that
; order until one is missing; each gets its report D:\ZKSTART.RP0, ... .
;
; Request, 256 bytes:
;   0    the command tail as DOS keeps it at PSP 80h: length, up to 126
;        bytes, carriage return (128 bytes in all)
;   128  the program's DOS path, ending with a zero byte (128 bytes)
;
; Report: a 16-byte header, then the text screen when the program left a
; text mode (4000 bytes: 80x25 characters with their attributes):
;   0    "ZKR1"
;   4    outcome: 0 the program ran, 1 DOS could not start it, 2 the request
;        could not be read, 3 the memory could not be given back
;   5    how it ended (AH of int 21h AH=4Dh: 0 normal, 1 Ctrl-C, 2 critical
;        error, 3 stayed resident)
;   6    its exit code (AL of int 21h AH=4Dh)
;   7    DOS's error code when it could not be started (a word)
;   9    video mode, 10 columns, 11 active page, 12 rows minus one
;   13   cursor column, 14 cursor row (both 0-based), 15 cursor start line
;   16   the screen, when the mode is a text mode

bits 16
org 100h

REQUEST_SIZE    equ 256
TAIL_SIZE       equ 128
HEADER_SIZE     equ 16
SCREEN_BYTES    equ 80 * 25 * 2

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
        mov ax, 4C00h
        int 21h

; ---- One request --------------------------------------------------------

; Reads the request named by request_name into `request`. Carry set when
; there is none; a request that is there but short is reported and skipped
; (carry clear, outcome NO_REQUEST, nothing to run).
read_request:
        call clear_report
        mov ax, 3D00h
        mov dx, request_name
        int 21h
        jc .none
        mov bx, ax
        mov ah, 3Fh
        mov cx, REQUEST_SIZE
        mov dx, request
        int 21h
        pushf
        push ax
        mov ah, 3Eh
        int 21h
        pop ax
        popf
        jc .short
        cmp ax, REQUEST_SIZE
        jne .short
        mov byte [outcome], RAN
        clc
        ret
.short:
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
        call exec_program
        jc .failed
        mov ah, 4Dh
        int 21h
        mov [ending_kind], ah
        mov [exit_code], al
        call save_video_state
.done:
        ret
.failed:
        mov byte [outcome], NOT_STARTED
        mov [dos_error], ax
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
        ret

; ---- The screen the program left -------------------------------------

save_video_state:
        mov ah, 0Fh
        int 10h
        and al, 7Fh
        mov [video_mode], al
        mov [video_columns], ah
        mov [video_page], bh
        push es
        mov ax, 40h
        mov es, ax
        mov al, [es:84h]
        mov [video_rows], al
        pop es
        mov ah, 03h
        int 10h
        mov [cursor_column], dl
        mov [cursor_row], dh
        mov [cursor_start], ch
        ret

; Modes 0 to 3 and 7 are text; 7 lives at B000h, the others at B800h.
; Returns carry set for a graphics mode, else the screen's segment in AX.
text_screen_segment:
        mov al, [video_mode]
        mov dx, 0B000h
        cmp al, 7
        je .text
        mov dx, 0B800h
        cmp al, 3
        jbe .text
        stc
        ret
.text:
        mov ax, dx
        clc
        ret

; ---- The report -----------------------------------------------------------

clear_report:
        mov di, report
        mov cx, HEADER_SIZE
        xor al, al
        rep stosb
        mov word [report], 'ZK'
        mov word [report + 2], 'R1'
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
        call text_screen_segment
        jc .close
        ; The visible page starts at the offset the BIOS keeps at 40h:4Eh.
        push ds
        push ax
        mov ax, 40h
        mov ds, ax
        mov dx, [4Eh]
        pop ds
        mov ah, 40h
        mov cx, SCREEN_BYTES
        int 21h
        pop ds
.close:
        mov ah, 3Eh
        int 21h
.done:
        ret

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
                db 'ZKR1'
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

section .bss
fcb1            resb FCB_SIZE
fcb2            resb FCB_SIZE
request         resb REQUEST_SIZE
saved_sp        resw 1
exec_result     resw 1
stack           resb 512
stack_top:
program_end:
