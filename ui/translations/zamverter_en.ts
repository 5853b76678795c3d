<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>zam::ui::frmAbout</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報 ZAM</source>
        <translation>About ZAM</translation>
    </message>
    <message>
        <source>ROMライターに使用するソースファイルの形式を変更するソフトです．</source>
        <translation>Software that changes the format of the source files used with ROM writers.</translation>
    </message>
    <message>
        <source>変換可能な形式: </source>
        <translation>Convertible formats: </translation>
    </message>
    <message>
        <source>警告: ... このソフトは製作途上のβバージョンです．このソフトを使用して発生した損害について，作者はこれを保証しません．</source>
        <translation>Warning: ... This software is a beta version under development. The author gives no guarantee for any damage caused by its use.</translation>
    </message>
</context>
<context>
    <name>zam::ui::frmMain</name>
    <message>
        <source>変換するファイル</source>
        <translation>File to convert</translation>
    </message>
    <message>
        <source>変換後ファイル名</source>
        <translation>Destination file name</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>開く(&amp;O)</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Ver情報(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>変換</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>バイナリ－形式に変換します．</source>
        <translation>Converts to a binary image.</translation>
    </message>
    <message>
        <source>Intel HEX形式②変換します．4GByteまで変換可能です．</source>
        <translation>Converts to Intel HEX. Up to 4 GByte can be converted.</translation>
    </message>
    <message>
        <source>Motorola S形式に変換します．16MBまで変換可能です．</source>
        <translation>Converts to Motorola S. Up to 16 MB can be converted.</translation>
    </message>
    <message>
        <source>すべてのファイル形式 (*.*) (*)</source>
        <translation>All files (*.*) (*)</translation>
    </message>
</context>
</TS>
