; Example command file of the translator (zqk4m520): the typical unattended
; request. Lines that match no key are ignored, so these notes are too.
;
; Unattended: no window at all, the run text goes to status.log.
DISPLAY=ICON
STATUSLOG=ON
COMMANDLOG=ON
;
; The job-control record a scheduler watches: RUNNING, then COMPLETE.
JOBCONTROL=ON
JOBCONTROLFILE=job.xml
JOB#=1
;
; Before the run: copy the outside system's export without its page breaks
; (the pattern file lists the byte codes to remove).
CLEANFILECOPY=export.txt,import.txt,pagebreak.pat
;
; The claims: the basic conversion reads claims.txt as zq.bcu defines it and
; posts patients, coverages, invoices and lines under provider P0000001;
; the carrier batch run files those of the run's carrier (CARRIER=, else
; I0000001); the X12 837 compile writes one interchange per carrier with
; filed claims, <carrier id>.tcf (elements as zq.cfg switches them), logs
; it in x12837.log, archives it and writes the carrier's transmission
; script <carrier id>.txt (readable by its owner only).
PROVIDER=P0000001
CONVERTBCU=CARRIER
PROCESSDATA=CARRIER
COMPILEX12837=YES
;
; After the claim steps: the database output export defined by zq.dbo.
DATABASECOMPILE=YES
