; Example command file: the CMS-1500 text forms of the interchange that the
; typical request (example.cmd) wrote, run after it in the same data
; directory. FORMAT with the type FORMTXT puts every claim of the 837 on
; the claim form as 72 lines of text (CR LF) and writes them to
; I0000001.frm beside it.
DISPLAY=ICON
STATUSLOG=ON
FORMAT I0000001.tcf,I0000001.frm,FORMTXT
