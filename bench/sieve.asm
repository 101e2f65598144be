; Sieve of Eratosthenes over the odd numbers 3..16383 (flag i stands for
; 2i+3), repeated REPS times.  AX = the primes counted over all rounds,
; modulo 65536.  native/sieve.c is the same algorithm in C.
        cpu 8086
        bits 16
        org 0

SIZE    equ 8190
REPS    equ 250
flags   equ 0                   ; DS:0, SIZE bytes

        cld
        xor dx, dx              ; primes counted
        mov bp, REPS
round:  mov di, flags
        mov cx, SIZE
        mov al, 1
        rep stosb
        xor bx, bx              ; i
scan:   cmp byte [bx+flags], 0
        je next
        mov ax, bx
        add ax, ax
        add ax, 3               ; the prime 2i+3
        mov si, bx
        add si, ax              ; its first odd multiple
        cmp si, SIZE
        jae counted
strike: mov byte [si+flags], 0
        add si, ax
        cmp si, SIZE
        jb strike
counted:
        inc dx
next:   inc bx
        cmp bx, SIZE
        jb scan
        dec bp
        jnz round
        mov ax, dx
        hlt
