; Example command file: the example batch compiled as NSF in place of X12.
; The basic conversion and the carrier batch run are those of example.cmd;
; the NSF compile stores the batch's 320-column records and writes them as
; <carrier id>.tcf, with the carrier's transmission script <carrier id>.txt.
; The communications program is started only when it is installed.
DISPLAY=ICON
STATUSLOG=ON
PROVIDER=P0000001
CONVERTBCU=CARRIER
PROCESSDATA=CARRIER
COMPILENSF=YES
