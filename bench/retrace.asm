; retrace.com: the least DOS program that does what the game's title screen
; does to the machine, for DOSBox to run beside the game: a 320x200 picture
; in mode 0x13, and a loop that polls the VGA's status port for every
; retrace. Any key ends it. Assembled by nasm into a .com file.
        org     0x100

        mov     ax, 0x0013              ; 320x200, 256 colours
        int     0x10

        ; Colour 1 is the game's background grey (50, 50, 50), colour 2 black.
        mov     dx, 0x3C8
        mov     al, 1
        out     dx, al
        inc     dx
        mov     al, 50
        out     dx, al
        out     dx, al
        out     dx, al
        xor     al, al
        out     dx, al
        out     dx, al
        out     dx, al

        ; The picture: grey, with a black band round the edge as the game's
        ; playfield has a frame.
        mov     ax, 0xA000
        mov     es, ax
        xor     di, di
        mov     al, 2
        mov     cx, 320 * 8
        rep     stosb
        mov     bx, 200 - 16
row:    mov     al, 2
        mov     cx, 8
        rep     stosb
        mov     al, 1
        mov     cx, 320 - 16
        rep     stosb
        mov     al, 2
        mov     cx, 8
        rep     stosb
        dec     bx
        jnz     row
        mov     al, 2
        mov     cx, 320 * 8
        rep     stosb

        ; As the game's WaitRetrace: let a retrace under way run out, then
        ; wait for the next one to begin.
frame:  mov     dx, 0x3DA
out_of: in      al, dx
        test    al, 8
        jnz     out_of
into:   in      al, dx
        test    al, 8
        jz      into
        mov     ah, 0x01                ; a key waiting?
        int     0x16
        jz      frame

        mov     ah, 0x00
        int     0x16
        mov     ax, 0x0003
        int     0x10
        mov     ax, 0x4C00
        int     0x21
