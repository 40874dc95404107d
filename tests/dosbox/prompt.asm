; A DOS test program that waits for keys as an interactive program does:
; it writes "Keys (Esc ends):" at the cursor with int 10h, then reads keys
; with int 16h AH=00h. For each key it writes " SS:CC" (scan code and
; character in hex) at the cursor with int 10h and appends the two bytes
; (scan code, character) to KEYS.LOG in the current directory. Esc
; (character 1Bh) is logged and echoed too, and ends it; the exit code is
; the number of keys read, Esc included.
;
; With "P" as its command tail it polls first, as a program that does
; other work between keys does: int 16h AH=01h in a tight loop until a key
; is there, then AH=00h to take it. With "D" it reads through DOS instead
; (int 21h AH=07h, as C's getch() does), which gives the character alone:
; it echoes and logs 00h as the scan code. With "F" it reads one byte at a
; time from standard input (int 21h AH=3Fh, as C's read() does), which DOS
; echoes too; it logs 00h as the scan code.
;
; Assembled with -DHOW='P', 'D' or 'F' it does so whatever its tail (the
; benchmark's PROMPTP.EXE, PROMPTD.EXE and PROMPTF.EXE); with -DMODE_SET (MODESET.EXE)
; it first sets video mode 3, as most programs do, which clears the
; screen.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

ESC_CHARACTER   equ 1Bh

start:
        mov al, [82h]                   ; the tail, in the PSP (DS still points there)
        push cs
        pop ds
        mov [how], al
%ifdef HOW
        mov byte [how], HOW
%endif
%ifdef MODE_SET
        mov ax, 0003h
        int 10h
%endif
        mov dx, log_name
        call open_for_append
        jnc .opened
        mov ax, 0FFFFh                  ; no log: keys are only echoed
.opened:
        mov [log], ax
        mov si, prompt
        call write_text
.key:
        cmp byte [how], 'D'
        je .dos
        cmp byte [how], 'F'
        je .file
        cmp byte [how], 'P'
        jne .read
.poll:
        mov ah, 01h
        int 16h
        jz .poll
.read:
        xor ah, ah
        int 16h
        jmp .got
.dos:
        mov ah, 07h
        int 21h
        xor ah, ah
        jmp .got
.file:
        mov ah, 3Fh
        xor bx, bx
        mov cx, 1
        mov dx, record
        int 21h
        mov al, [record]
        xor ah, ah
.got:
        mov [key], ax
        inc byte [keys]
        call log_key
        mov al, ' '
        call write_char
        mov al, [key + 1]
        call write_hex
        mov al, ':'
        call write_char
        mov al, [key]
        call write_hex
        cmp byte [key], ESC_CHARACTER
        jne .key
        mov bx, [log]
        cmp bx, 0FFFFh
        je .end
        mov ah, 3Eh
        int 21h
.end:
        mov al, [keys]
        mov ah, 4Ch
        int 21h

; The key's scan code and character to the log.
log_key:
        mov bx, [log]
        cmp bx, 0FFFFh
        je .done
        mov al, [key + 1]
        mov [record], al
        mov al, [key]
        mov [record + 1], al
        mov ah, 40h
        mov cx, 2
        mov dx, record
        int 21h
.done:
        ret

; The zero-terminated text at SI, through int 10h at the cursor.
write_text:
        lodsb
        test al, al
        jz .done
        call write_char
        jmp write_text
.done:
        ret

; AL as two hex digits.
write_hex:
        push ax
        shr al, 4
        call write_digit
        pop ax
        and al, 0Fh
write_digit:
        add al, '0'
        cmp al, '9'
        jbe write_char
        add al, 'A' - '9' - 1
write_char:
        mov ah, 0Eh
        xor bh, bh
        int 10h
        ret

%include "test_routines.inc"

prompt          db 'Keys (Esc ends):', 0
log_name        db 'KEYS.LOG', 0
log             dw 0
key             dw 0
keys            db 0
how             db 0            ; 'P' polls, 'D' reads through DOS
record          db 0, 0

        times 256 db 0
stack_top:
        MZ_EXE_END
