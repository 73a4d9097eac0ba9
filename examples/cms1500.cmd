; Example command file: the example batch's claim-form print image.
; The basic conversion and the carrier batch run are those of example.cmd;
; the print-image compile lays every claim out as a 66-line page of the
; CMS-1500 form in 80 columns and writes the pages as <carrier id>.tcf,
; with the carrier's transmission script <carrier id>.txt.
; The communications program is started only when it is installed.
DISPLAY=ICON
STATUSLOG=ON
PROVIDER=P0000001
CONVERTBCU=CARRIER
PROCESSDATA=CARRIER
COMPILE1500=YES
