<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>TFormMain</name>
    <message>
        <location filename="../texts.h" line="13"/>
        <source>Headwarden
----------------------------------------

Korvet CP/M disk image header reader
Contact: the floppy-tools maintainers
----------------------------------------
This little utility designed for control
of checksum  and  receiving  DPH and DPB
parameters  from  CP/M disk image header
in the Korvet computer&apos;s disk standard.
Thanks to all who keep Korvet disks.</source>
        <translation>Headwarden
----------------------------------------

Чтение заголовка CP/M образов Корвета
Связь: сопровождающие floppy-tools
----------------------------------------
Эта небольшая утилита предназначена для
проверки контрольной суммы  и  получения
параметров DPH и DPB из заголовка образа
CP/M диска в стандарте ПК Корвет.
Спасибо всем, кто хранит диски Корвета.</translation>
    </message>
    <message>
        <location filename="../texts.h" line="26"/>
        <source>Parameters transferred successfully!</source>
        <translation>Параметры успешно переданы!</translation>
    </message>
    <message>
        <location filename="../texts.h" line="27"/>
        <source>Transmission error!</source>
        <translation>Ошибка передачи!</translation>
    </message>
</context>
<context>
    <name>ReportViewControl</name>
    <message>
        <location filename="../../common/win32/report_view_control.cpp" line="1"/>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <location filename="../../common/win32/report_view_control.cpp" line="1"/>
        <source>Select &amp;All</source>
        <translation>Выделить &amp;все</translation>
    </message>
</context>
</TS>
