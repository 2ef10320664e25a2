@echo off
rem instrument-check: checks every bridge of this package against its instrument (docs\checking-a-lab-pc.md).
rem The Java of JAVA_HOME when it is set, else the first java.exe on PATH; the word size of that Java decides
rem which bridges load (a 64-bit Java the x64 package's, a 32-bit Java the x86 package's).
setlocal
set "java=java.exe"
if defined JAVA_HOME set "java=%JAVA_HOME%\bin\java.exe"
"%java%" -jar "%~dp0..\share\instrument-bridges\java\instrument-check.jar" %*
exit /b %ERRORLEVEL%
