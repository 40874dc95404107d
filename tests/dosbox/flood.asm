; A DOS test program that prints as fast as it can: 500 lines of 78
; characters ("Flood line NNN " and a pattern that changes from line to
; line) through DOS (int 21h AH=40h to standard output), each ended by
; CR LF; then it waits for a key with int 16h AH=00h and ends with exit
; code 0. Its final screen holds lines 477 to 500 and the empty line after
; them.
;
; With "S" as its command tail it prints slowly instead: 30 lines, one at
; each tick of the timer (18.2 a second), so that the screen scrolls by
; about one line between two looks at it.
;
; Assembled with -DMARK_END (the benchmark's FLOODEND.EXE) it also creates
; FLOOD.END in the current directory right after its last line, before it
; waits for the key: the benchmark sees the file appear on the host at
; once, the moment of the last write.

;
; Assembled with -DMIXED (the benchmark's FLOODMIX.EXE, with MARK_END) it
; prints 5,000 lines ("Flood line NNNN " and the pattern), in turn through
; DOS, through int 10h AH=0Eh a character at a time, and straight into
; video memory at the cursor's row (then CR LF through int 10h), and it
; creates FLOOD.BEG before its first line.

%include "mz_exe.inc"
        MZ_EXE_HEADER start, stack_top

%ifdef MIXED
LINES           equ 5000
PATTERN_AT      equ 16
PATTERN_LENGTH  equ 62
%else
LINES           equ 500
PATTERN_AT      equ 15
PATTERN_LENGTH  equ 63
%endif
SLOW_LINES      equ 30

start:
        cmp byte [82h], 'S'             ; the tail, in the PSP (DS still points there)
        push cs
        pop ds
        jne .fast
        mov word [last_line], SLOW_LINES
        mov byte [slow], 1
.fast:
        mov word [number], 1
%ifdef MIXED
        mov dx, begin_name
        call touch_file
%endif
.line:
        cmp byte [slow], 0
        je .now
        call next_tick
.now:
%ifdef MIXED
        ; Its number, in four digits.
        mov ax, [number]
        xor dx, dx
        mov bx, 100
        div bx                          ; AX hundreds, DX the rest
        aam
        add ax, '00'
        mov [line + 11], ah
        mov [line + 12], al
        mov ax, dx
        aam
        add ax, '00'
        mov [line + 13], ah
        mov [line + 14], al
%else
        ; Its number, in three digits.
        mov ax, [number]
        mov bl, 100
        div bl                          ; AL hundreds, AH the rest
        add al, '0'
        mov [line + 11], al
        mov al, ah
        aam
        add ax, '00'
        mov [line + 12], ah
        mov [line + 13], al
%endif
        ; The pattern: letters from one that moves with the number.
        mov di, line + PATTERN_AT
        mov ax, [number]
        mov bl, 26
        div bl
        mov al, ah
        mov cx, PATTERN_LENGTH
.pattern:
        push ax
        add al, 'A'
        mov [di], al
        pop ax
        inc di
        inc al
        cmp al, 26
        jb .next_letter
        xor al, al
.next_letter:
        loop .pattern
%ifdef MIXED
        call print_mixed
%else
        mov ah, 40h
        mov bx, 1
        mov cx, line_length
        mov dx, line
        int 21h
%endif
        inc word [number]
        mov ax, [number]
        cmp ax, [last_line]
        jbe .line
%ifdef MARK_END
        mov dx, mark_name
        call touch_file
%endif
        xor ah, ah
        int 16h
        mov ax, 4C00h
        int 21h

; Waits for the timer's next tick.
next_tick:
        push ds
        mov ax, 40h
        mov ds, ax
        mov ax, [6Ch]
.wait:
        sti
        hlt
        cmp ax, [6Ch]
        je .wait
        pop ds
        ret

%ifdef MIXED
; The line through DOS, int 10h or video memory, by its number.
print_mixed:
        mov ax, [number]
        xor dx, dx
        mov bx, 3
        div bx
        cmp dx, 1
        je .bios
        ja .memory
        mov ah, 40h
        mov bx, 1
        mov cx, line_length
        mov dx, line
        int 21h
        ret
.bios:
        mov si, line
        mov cx, line_length
.character:
        lodsb
        mov ah, 0Eh
        xor bh, bh
        int 10h
        loop .character
        ret
.memory:
        push es
        mov ax, 40h
        mov es, ax
        movzx ax, byte [es:51h]         ; the cursor's row on page 0
        imul di, ax, 160
        mov ax, 0B800h
        mov es, ax
        mov si, line
        mov cx, line_length - 2
        mov ah, 07h
.cell:
        lodsb
        stosw
        loop .cell
        pop es
        mov ax, 0E0Dh
        xor bh, bh
        int 10h
        mov ax, 0E0Ah
        int 10h
        ret

begin_name      db 'FLOOD.BEG', 0
%endif

%ifdef MARK_END
mark_name       db 'FLOOD.END', 0
%endif

last_line       dw LINES
slow            db 0
%ifdef MIXED
line            db 'Flood line NNNN '
%else
line            db 'Flood line NNN '
%endif
                times PATTERN_LENGTH db '.'
                db 13, 10
line_length     equ $ - line
number          dw 0

%include "test_routines.inc"

        times 256 db 0
stack_top:
        MZ_EXE_END
