; Example command file: posts the carrier's remittance for the claims of
; the typical request (example.cmd), run after it in the same data
; directory. The X12 conversion reads remit.acu (parser type, MODE=835):
; a remittance batch RB... for carrier I0000001, one insurance payment per
; matched service line, conv.log with the totals. The same 835 posted again
; posts nothing twice (its payer, trace and amount are kept on the batch).
DISPLAY=ICON
STATUSLOG=ON
COMMANDLOG=ON
PROVIDER=P0000001
CONVERTACU=CARRIER
LOADACU=remit
