;Filename: drive.VRX                     Date:     12/13/26
;Drive:    PB10            S/N: 24001     Firmware: 2020
;Notes:    test bench
[PARAMETERS]
Param.0=3       ;Pair of motor Poles              3 Pairs
Param0b=        ;Feedback Resolver
Param.1=16384   ;Resolver shift angle             90 DEG
Param.2=-32768
Param.3=1 5
Param.4=abc
