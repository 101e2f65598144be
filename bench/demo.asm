; A short program for the demonstration: the first 24 Fibonacci numbers as
; words at DS:0, and the primes below 200, found by trial division, as words
; at DS:100 with their count at DS:FE.
        cpu 8086
        bits 16
        org 0

fibs    equ 0
count   equ 0xFE
primes  equ 0x100

        cld
        mov di, fibs            ; Fibonacci: each the sum of the two before
        xor ax, ax
        mov bx, 1
        mov cx, 24
fib:    stosw
        mov dx, ax
        add dx, bx
        mov ax, bx
        mov bx, dx
        loop fib

        mov di, primes
        mov word [count], 0
        mov si, 2               ; the candidate
candidate:
        mov bx, 2               ; trial divisor
trial:  mov ax, bx
        mul bx
        cmp ax, si
        ja prime                ; divisor squared beyond the candidate
        mov ax, si
        xor dx, dx
        div bx
        or dx, dx
        jz composite
        inc bx
        jmp trial
prime:  mov ax, si
        stosw
        inc word [count]
composite:
        inc si
        cmp si, 200
        jb candidate
        hlt
