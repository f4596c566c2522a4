<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>ShellIntegration</name>
    <message>
        <source>Open with %1</source>
        <translation>%1 で開く</translation>
    </message>
</context>
<context>
    <name>TBlendBMP</name>
    <message>
        <source>on</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>off</source>
        <translation>オフ</translation>
    </message>
</context>
<context>
    <name>TDialog1</name>
    <message>
        <source>About Ruvo for Wave File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFZimba</name>
    <message>
        <source>Pulsivo for Wave File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulsivo for Wave</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bass and treble balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoLevel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Execute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High / Low Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>入力レベルの調整を行います</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesviaの調整を行います</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>低音・高音のバランス調整を行います</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>InputLevel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Treble</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia ON/OFF Switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>non</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sound files|%1|*.wav|*.wav|*.MP3|*.MP3|all|*.*</source>
        <extracomment>%1: the name patterns of every kind of sound file the program opens</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>*.wav|*.wav</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To Open a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To close the program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To adjust the input level automatically when the checkbox is checked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To start writing out the processed data. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monaural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To playback a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To stop file playback.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To reset the setting buttons and knobs into an initial-setting.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia ON/OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;MouseRightButton</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ViewSpectro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulsivo for Wave Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latest Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To open the plug-in and the application homepage.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Zimba Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings can not be saved.
</source>
        <translation>設定を保存できません。
</translation>
    </message>
    <message>
        <source> ..can not open. It was stopped.</source>
        <translation> ..can not open.（中止しました）</translation>
    </message>
    <message>
        <source> ..can not open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is being opened; Stop (F11) ends it.</source>
        <translation> を開いています。停止 (F11) で中止します。</translation>
    </message>
    <message>
        <source> is not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> ..can not open. It is a folder.</source>
        <translation> ..can not open.（フォルダです）</translation>
    </message>
    <message>
        <source> ..can not open. It is not a regular file.</source>
        <translation> ..can not open.（通常のファイルではありません）</translation>
    </message>
    <message>
        <source>acm is unsupport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wave device can not open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is not available; the default output plays.</source>
        <translation> は使えません。既定の出力先で再生します。</translation>
    </message>
    <message>
        <source>The sound system could not keep up; playing with a buffer of %1 ms.</source>
        <translation>音の出力が間に合いませんでした。%1 ミリ秒のバッファで再生します。</translation>
    </message>
    <message>
        <source>The sound output is gone; playback stopped.</source>
        <translation>出力先がなくなりました。再生を止めました。</translation>
    </message>
    <message>
        <source> is gone; playback stopped. Play goes on on the default output.</source>
        <translation> がなくなりました。再生を止めました。再生すると既定の出力先で続けます。</translation>
    </message>
    <message>
        <source>default</source>
        <translation>既定</translation>
    </message>
    <message>
        <source> (not available)</source>
        <translation>（使えません）</translation>
    </message>
    <message>
        <source> is the file being converted; choose another name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source><byte value="xd"/>
is Exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clipped in 1 block</source>
        <translation>1 ブロックでクリップしました</translation>
    </message>
    <message>
        <source>clipped in %1 blocks</source>
        <translation>%1 ブロックでクリップしました</translation>
    </message>
    <message>
        <source>exec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scanning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to Loudness...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converts to an integrated loudness under a true-peak ceiling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measure Loudness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the output&apos;s loudness and true peak after Convert and Auto Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fair Comparison</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plays the sound without the filter as loud as with it, so switching compares tone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>silent</source>
        <translation>無音</translation>
    </message>
    <message>
        <source>%1 LUFS, LRA %2 LU, TP %3 dBTP</source>
        <translation>%1 LUFS、LRA %2 LU、TP %3 dBTP</translation>
    </message>
    <message>
        <source>, level %1%</source>
        <translation>、レベル %1%</translation>
    </message>
    <message>
        <source>limiter -%1 dB max, %2% of time</source>
        <translation>リミッター 最大 -%1 dB、時間の %2%</translation>
    </message>
    <message>
        <source> (TP ceiling)</source>
        <translation>（TP上限）</translation>
    </message>
    <message>
        <source> (largest gain)</source>
        <translation>（最大ゲイン）</translation>
    </message>
    <message>
        <source>The system package installed Ruvo for Wave File and handles its installation: the package offers it for every sound file type, and the package manager installs, updates and removes it.</source>
        <translation>Ruvo for Wave File はシステムのパッケージでインストールされ、インストールはパッケージが扱います。パッケージがすべてのサウンドファイル形式に登録し、パッケージマネージャーがインストール、更新、削除を行います。</translation>
    </message>
    <message>
        <source>Converted to %1.</source>
        <translation>%1 に変換しました。</translation>
    </message>
    <message>
        <source>Convert was stopped; nothing was written.</source>
        <translation>変換を中止しました。何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Convert failed: </source>
        <translation>変換できませんでした: </translation>
    </message>
    <message>
        <source>Auto Level is done.</source>
        <translation>Auto Level が終わりました。</translation>
    </message>
    <message>
        <source>Auto Level was stopped.</source>
        <translation>Auto Level を中止しました。</translation>
    </message>
    <message>
        <source>Auto Level failed: </source>
        <translation>Auto Level ができませんでした: </translation>
    </message>
</context>
<context>
    <name>TFruvowf</name>
    <message>
        <source>Ruvo for Wave File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>頭出し</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>再生</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自動レベル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>変換</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filterの調整を行います</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>入力レベルの調整を行います</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>低音・高音のバランス調整を行います</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>b</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filter ON/OFF 切り替え</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>オーバーフロー警告ランプ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルを開く...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイルを開きます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>終了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruvo for Wave File 終了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>変換(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia、Balance 調整値を参考に適正なInputLevelを設定します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waveファイルを保存します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ステレオ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存時のWaveファイルをステレオに設定します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>モノラル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存時のWaveファイルをモノラルに設定します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>再生(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>巻き戻し</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>曲のはじめに戻ります</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>初期値へ戻す</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>初期設定値へ戻します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>再生位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>入力レベル</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filterの量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>低音・高音のバランス</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>設定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>マウスの右クリックへ追加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>マウスの右クリックへOpen Ruvo for Wave Fileコマンドを追加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FFT表示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出力先</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>再生する出力先を選びます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruvo for Wave File&#x3000;ヘルプ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ヘルプファイルを開きます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最新情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane（株）のホームページを開きます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruvo for Wave Fileについて</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filter Mode 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filter Mode 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ラウドネスを指定して保存...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>統合ラウドネスとトゥルーピークの上限を指定して保存します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ラウドネスを測定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存と自動レベルのあとに出力のラウドネスを表示します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音量をそろえて比較</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tesvia Filterを切った音を、かけた音と同じラウドネスで再生します</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfInstall</name>
    <message>
        <source>インストール先</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>スタートメニューへショートカットを追加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>マウスの右クリックに追加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>インストール完了後Setupファイルを削除</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoudnessGoalDialog</name>
    <message>
        <source>Convert to Loudness</source>
        <translation>ラウドネスを指定して保存</translation>
    </message>
    <message>
        <source>Integrated loudness</source>
        <translation>統合ラウドネス</translation>
    </message>
    <message>
        <source>True-peak ceiling</source>
        <translation>トゥルーピークの上限</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>カスタム</translation>
    </message>
    <message>
        <source>Podcast (-16 LUFS, -1 dBTP)</source>
        <translation>ポッドキャスト (-16 LUFS, -1 dBTP)</translation>
    </message>
    <message>
        <source>Streaming (-14 LUFS, -1 dBTP)</source>
        <translation>ストリーミング (-14 LUFS, -1 dBTP)</translation>
    </message>
    <message>
        <source>Broadcast, EBU R128 (-23 LUFS, -1 dBTP)</source>
        <translation>放送、EBU R128 (-23 LUFS, -1 dBTP)</translation>
    </message>
</context>
</TS>
