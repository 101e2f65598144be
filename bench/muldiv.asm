; Multiply, divide and shift: a linear congruential generator
; (x := x*25173 + 13849) drives MUL, DIV, SHR by CL, CWD and IDIV, IMUL,
; SAR, SHL by CL and ROL into a checksum, OUTER*INNER times.  AX = the
; checksum.  native/muldiv.c is the same algorithm in C.
        cpu 8086
        bits 16
        org 0

OUTER   equ 20
INNER   equ 60000
outer   equ 0                   ; DS:0, the outer count

        mov word [outer], OUTER
        mov si, 12345           ; x
        xor di, di              ; checksum
round:  mov bp, INNER
step:   mov ax, si
        mov bx, 25173
        mul bx
        add ax, 13849
        mov si, ax
        xor dx, dx
        mov bx, 1000
        div bx
        add di, dx              ; x mod 1000
        mov ax, si
        mov cl, al
        and cl, 7
        shr ax, cl
        xor di, ax              ; x >> (x & 7)
        mov ax, si
        cwd
        mov bx, -77
        idiv bx
        add di, ax              ; signed x / -77
        sub di, dx              ; signed x mod -77
        mov ax, si
        mov bx, -3
        imul bx
        xor di, dx              ; high word of signed x * -3
        mov ax, di
        sar ax, 1
        shl ax, cl
        rol di, 1
        add di, ax
        dec bp
        jnz step
        dec word [outer]
        jnz round
        mov ax, di
        hlt
