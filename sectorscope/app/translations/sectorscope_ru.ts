<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>TFormMain</name>
    <message>
        <location filename="../../help_text.h" line="13"/>
        <source>Sectorscope<byte value="xd"/>
--------------------------------------------------------------------<byte value="xd"/>
<byte value="xd"/>
Written by the Sectorscope developers<byte value="xd"/>
Contact: sectorscope@users.noreply.example<byte value="xd"/>
--------------------------------------------------------------------<byte value="xd"/>
This little utility designed to  analyze of Disk Image files in FDI<byte value="xd"/>
(Full Disk Image) format, a sector-by-sector disk image, and in TD0<byte value="xd"/>
format (Teledisk by Sydex)  and  Amstrad DSK  (and EDSK) image file<byte value="xd"/>
format.</source>
        <translation>Sectorscope<byte value="xd"/>
--------------------------------------------------------------------<byte value="xd"/>
<byte value="xd"/>
Написано разработчиками Sectorscope<byte value="xd"/>
Связь: sectorscope@users.noreply.example<byte value="xd"/>
--------------------------------------------------------------------<byte value="xd"/>
Эта небольшая утилита предназначена для анализа файлов образов<byte value="xd"/>
дисков в формате FDI (Full Disk Image, посекторный образ диска),<byte value="xd"/>
в формате TD0 (Teledisk от Sydex), а также в форматах Amstrad DSK<byte value="xd"/>
и EDSK.</translation>
    </message>
</context>
<context>
    <name>ReportViewControl</name>
    <message>
        <location filename="../../../common/win32/report_view_control.cpp" line="1"/>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <location filename="../../../common/win32/report_view_control.cpp" line="1"/>
        <source>Select &amp;All</source>
        <translation>Выделить &amp;все</translation>
    </message>
</context>
</TS>
