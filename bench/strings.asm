; String instructions.  A 4 KB text is made once; each of REPS rounds
; copies it with REP MOVSW, converts the copy to upper case a byte at a time
; with LODSB and STOSB, compares the text and the copy with REPE CMPSB,
; searches the upper-case text with REPNE SCASB and copies it back in
; 16-byte records with REP MOVSB.  AX = a checksum of what the rounds saw.
; A REP instruction counts as one instruction.  native/strings.c is the same
; algorithm in C.
        cpu 8086
        bits 16
        org 0

LEN     equ 4096
REPS    equ 1100
text    equ 0                   ; DS:0, the text: 'a'..'z' and '{' in turn
copy    equ 0x1000
upper   equ 0x2000

        cld
        mov di, text
        mov cx, LEN
        xor bl, bl
make:   mov al, bl
        add al, 'a'
        stosb
        inc bl
        cmp bl, 27
        jb made
        xor bl, bl
made:   loop make
        xor dx, dx              ; checksum
        mov bp, REPS
round:  mov si, text
        mov di, copy
        mov cx, LEN/2
        rep movsw
        mov si, copy
        mov di, upper
        mov cx, LEN
convert:
        lodsb
        cmp al, 'a'
        jb keep
        cmp al, 'z'
        ja keep
        sub al, 'a'-'A'
keep:   stosb
        loop convert
        mov si, text
        mov di, copy
        mov cx, LEN
        repe cmpsb
        add dx, cx              ; 0: the copy is equal
        mov di, upper
        mov cx, LEN
        mov al, '{'
        repne scasb
        add dx, di              ; just past the first '{'
        mov si, upper
        mov di, copy
        mov bx, LEN/16
record: mov cx, 16
        rep movsb
        dec bx
        jnz record
        add dx, [copy+100]
        rol dx, 1
        dec bp
        jnz round
        mov ax, dx
        hlt
