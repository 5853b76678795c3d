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
    <message>
        <source>設定(&amp;S)...</source>
        <translation>&amp;Settings...</translation>
    </message>
</context>
<context>
    <name>zam::ui::frmSettings</name>
    <message>
        <source>自動</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>開始アドレス・レコード数のレコードも読み込む(&amp;A)</source>
        <translation>Also read start &amp;address and record count records</translation>
    </message>
    <message>
        <source>Intel HEXのタイプ03・05レコードとMotorola SのS5・S6レコードも読み込みます．Binaryへの変換で使用します．</source>
        <translation>Also reads Intel HEX type 03 and 05 records and Motorola S S5 and S6 records. Used when converting to Binary.</translation>
    </message>
    <message>
        <source>イメージの先頭バイトのアドレスです．0x10000の倍数で指定します．すべての変換で使用します．</source>
        <translation>The address of the image's first byte, a multiple of 0x10000. Used by every conversion.</translation>
    </message>
    <message>
        <source>ベースアドレス(&amp;B):</source>
        <translation>&amp;Base address:</translation>
    </message>
    <message>
        <source>Binaryに変換するときのイメージのサイズです．自動ではデータに合わせて64K，128K，256K，512KまたはM単位のサイズにします．</source>
        <translation>The size of the image when converting to Binary. Automatic fits it to the data: 64K, 128K, 256K, 512K or whole megabytes.</translation>
    </message>
    <message>
        <source>ROMサイズ(&amp;R):</source>
        <translation>&amp;ROM size:</translation>
    </message>
    <message>
        <source>Binaryに変換するとき，レコードで指定されないバイトに入れる値です．</source>
        <translation>The value of every byte that no record sets, when converting to Binary.</translation>
    </message>
    <message>
        <source>空き領域の値(&amp;F):</source>
        <translation>&amp;Fill byte:</translation>
    </message>
    <message>
        <source> バイト</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source>Intel HEXとMotorola Sに変換するときの1レコードのデータバイト数です．Intel HEXは255まで，Motorola Sは250までです．</source>
        <translation>Data bytes per record when converting to Intel HEX and Motorola S: up to 255 for Intel HEX, up to 250 for Motorola S.</translation>
    </message>
    <message>
        <source>レコード長(&amp;L):</source>
        <translation>Record &amp;length:</translation>
    </message>
    <message>
        <source>Intel HEXのアドレスを04レコードだけで指定する(&amp;I)</source>
        <translation>Set &amp;Intel HEX addresses with type 04 records only</translation>
    </message>
    <message>
        <source>Intel HEXに変換するとき，64Kごとに04レコードを出力し，02レコードを使用しません．</source>
        <translation>When converting to Intel HEX, writes a type 04 record every 64K and no type 02 records.</translation>
    </message>
    <message>
        <source>既定値に戻す(&amp;D)</source>
        <translation>Restore &amp;defaults</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ベースアドレスが正しくありません．
0x10000の倍数を0～0xFFFF0000の範囲で指定してください．</source>
        <translation>The base address is not valid.
Please give a multiple of 0x10000 from 0 to 0xFFFF0000.</translation>
    </message>
    <message>
        <source>ROMサイズが正しくありません．
1～4096Mの範囲で指定してください (例: 32K，2M)．</source>
        <translation>The ROM size is not valid.
Please give 1 to 4096M (for example 32K, 2M).</translation>
    </message>
    <message>
        <source>空き領域の値が正しくありません．
0～0xFFの範囲で指定してください．</source>
        <translation>The fill byte is not valid.
Please give 0 to 0xFF.</translation>
    </message>
    <message>
        <source>全レコード</source>
        <translation>All-records</translation>
    </message>
    <message>
        <source>開始アドレス・レコード数のレコードも読み込む</source>
        <translation>Also read start address and record count records</translation>
    </message>
    <message>
        <source>ベース%1</source>
        <translation>Base=%1</translation>
    </message>
    <message>
        <source>ベース</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>ベースアドレス: %1</source>
        <translation>Base address: %1</translation>
    </message>
    <message>
        <source>ROM%1</source>
        <translation>ROM=%1</translation>
    </message>
    <message>
        <source>ROMサイズ: %1</source>
        <translation>ROM size: %1</translation>
    </message>
    <message>
        <source>空き%1</source>
        <translation>Fill=%1</translation>
    </message>
    <message>
        <source>空き</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>空き領域の値: %1</source>
        <translation>Fill byte: %1</translation>
    </message>
    <message>
        <source>長さ%1</source>
        <translation>Length=%1</translation>
    </message>
    <message>
        <source>長さ</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>レコード長: %1バイト</source>
        <translation>Record length: %1 bytes</translation>
    </message>
    <message>
        <source>04のみ</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Intel HEXのアドレスを04レコードだけで指定する</source>
        <translation>Intel HEX addresses with type 04 records only</translation>
    </message>
    <message>
        <source>設定:
</source>
        <translation>Settings:
</translation>
    </message>
</context>
</TS>
