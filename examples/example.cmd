; Example command file of the translator (zqk4m520).
; Lines that match no key are ignored, so these notes are too.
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
; After the claim steps: the database output export defined by zq.dbo.
DATABASECOMPILE=YES
