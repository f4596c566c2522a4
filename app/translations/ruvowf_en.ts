<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ShellIntegration</name>
    <message>
        <source>Open with %1</source>
        <translation>Open with %1</translation>
    </message>
</context>
<context>
    <name>TBlendBMP</name>
    <message>
        <source>on</source>
        <translation>on</translation>
    </message>
    <message>
        <source>off</source>
        <translation>off</translation>
    </message>
</context>
<context>
    <name>TDialog1</name>
    <message>
        <source>About Ruvo for Wave File</source>
        <translation>About Ruvo for Wave File</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TFZimba</name>
    <message>
        <source>Pulsivo for Wave File</source>
        <translation>Pulsivo for Wave File</translation>
    </message>
    <message>
        <source>Pulsivo for Wave</source>
        <translation>Pulsivo for Wave</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>Input level</translation>
    </message>
    <message>
        <source>Tesvia amount</source>
        <translation>Tesvia amount</translation>
    </message>
    <message>
        <source>Bass and treble balance</source>
        <translation>Bass and treble balance</translation>
    </message>
    <message>
        <source>Tesvia filter</source>
        <translation>Tesvia filter</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>AutoLevel</source>
        <translation>Auto Level</translation>
    </message>
    <message>
        <source>Execute</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Input Level</source>
        <translation>Input Level</translation>
    </message>
    <message>
        <source>Tesvia Level</source>
        <translation>Tesvia Level</translation>
    </message>
    <message>
        <source>High / Low Balance</source>
        <translation>High / Low Balance</translation>
    </message>
    <message>
        <source>入力レベルの調整を行います</source>
        <translation>Adjusts the input level</translation>
    </message>
    <message>
        <source>Tesviaの調整を行います</source>
        <translation>Adjusts the Tesvia Filter</translation>
    </message>
    <message>
        <source>低音・高音のバランス調整を行います</source>
        <translation>Adjusts the balance of bass and treble</translation>
    </message>
    <message>
        <source>InputLevel</source>
        <translation>Input Level</translation>
    </message>
    <message>
        <source>Tesvia</source>
        <translation>Tesvia</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Treble</source>
        <translation>Treble</translation>
    </message>
    <message>
        <source>Bass</source>
        <translation>Bass</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>Tesvia ON/OFF Switch</source>
        <translation>Switches the Tesvia Filter on or off</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Auto Level</source>
        <translation>Auto Level</translation>
    </message>
    <message>
        <source>non</source>
        <translation>idle</translation>
    </message>
    <message>
        <source>sound files|%1|*.wav|*.wav|*.MP3|*.MP3|all|*.*</source>
        <extracomment>%1: the name patterns of every kind of sound file the program opens</extracomment>
        <translation>Sound files|%1|WAV files|*.wav|MP3 files|*.MP3|All files|*.*</translation>
    </message>
    <message>
        <source>*.wav|*.wav</source>
        <translation>WAV files|*.wav</translation>
    </message>
    <message>
        <source>File(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>To Open a file</source>
        <translation>Opens a sound file</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>To close the program.</source>
        <translation>Closes the program</translation>
    </message>
    <message>
        <source>Convert(&amp;C)</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>To adjust the input level automatically when the checkbox is checked.</source>
        <translation>Sets the input level just below clipping</translation>
    </message>
    <message>
        <source>To start writing out the processed data. </source>
        <translation>Writes the enhanced sound to a WAV file</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Monaural</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Play(&amp;P)</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>To playback a file.</source>
        <translation>Plays the file</translation>
    </message>
    <message>
        <source>To stop file playback.</source>
        <translation>Stops playback</translation>
    </message>
    <message>
        <source>Reset Setting</source>
        <translation>Reset Settings</translation>
    </message>
    <message>
        <source>To reset the setting buttons and knobs into an initial-setting.</source>
        <translation>Puts the sliders and the switch back to their start</translation>
    </message>
    <message>
        <source>Tesvia ON/OFF</source>
        <translation>Tesvia On/Off</translation>
    </message>
    <message>
        <source>&amp;Setting</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;MouseRightButton</source>
        <translation>Add to the &amp;Right-Click Menu</translation>
    </message>
    <message>
        <source>ViewSpectro</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Pulsivo for Wave Help</source>
        <translation>Pulsivo for Wave Help</translation>
    </message>
    <message>
        <source>Latest Information</source>
        <translation>Latest Information</translation>
    </message>
    <message>
        <source>To open the plug-in and the application homepage.</source>
        <translation>Opens the home page</translation>
    </message>
    <message>
        <source>About Zimba Sound</source>
        <translation>About Zimba Sound</translation>
    </message>
    <message>
        <source>The settings can not be saved.
</source>
        <translation>The settings cannot be saved.
</translation>
    </message>
    <message>
        <source> ..can not open. It was stopped.</source>
        <translation> was not opened: it was stopped.</translation>
    </message>
    <message>
        <source> ..can not open.</source>
        <translation> cannot be opened.</translation>
    </message>
    <message>
        <source> is being opened; Stop (F11) ends it.</source>
        <translation> is being opened; Stop (F11) ends it.</translation>
    </message>
    <message>
        <source> is not found.</source>
        <translation> is not found.</translation>
    </message>
    <message>
        <source>acm is unsupport</source>
        <translation>This kind of sound cannot be played.</translation>
    </message>
    <message>
        <source>play</source>
        <translation>play</translation>
    </message>
    <message>
        <source>wave device can not open</source>
        <translation>The sound device cannot be opened.</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>stop</translation>
    </message>
    <message>
        <source> is not available; the default output plays.</source>
        <translation> is not available; the default output plays.</translation>
    </message>
    <message>
        <source>The sound system could not keep up; playing with a buffer of %1 ms.</source>
        <translation>The sound system could not keep up; playing with a buffer of %1 ms.</translation>
    </message>
    <message>
        <source>The sound output is gone; playback stopped.</source>
        <translation>The sound output is gone; playback stopped.</translation>
    </message>
    <message>
        <source> is gone; playback stopped. Play goes on on the default output.</source>
        <translation> is gone; playback stopped. Play goes on on the default output.</translation>
    </message>
    <message>
        <source>default</source>
        <translation>default</translation>
    </message>
    <message>
        <source> (not available)</source>
        <translation> (not available)</translation>
    </message>
    <message>
        <source> is the file being converted; choose another name.</source>
        <translation> is the file being converted; choose another name.</translation>
    </message>
    <message>
        <source><byte value="xd"/>
is Exists</source>
        <translation><byte value="xd"/>
exists already. Replace it?</translation>
    </message>
    <message>
        <source>clipped in 1 block</source>
        <translation>clipped in 1 block</translation>
    </message>
    <message>
        <source>clipped in %1 blocks</source>
        <translation>clipped in %1 blocks</translation>
    </message>
    <message>
        <source>exec</source>
        <translation>saving</translation>
    </message>
    <message>
        <source>scanning</source>
        <translation>scanning</translation>
    </message>
    <message>
        <source> ..can not open. It is a folder.</source>
        <translation> cannot be opened: it is a folder.</translation>
    </message>
    <message>
        <source> ..can not open. It is not a regular file.</source>
        <translation> cannot be opened: it is not a regular file.</translation>
    </message>
    <message>
        <source>Convert to Loudness...</source>
        <translation>Convert to &amp;Loudness...</translation>
    </message>
    <message>
        <source>Converts to an integrated loudness under a true-peak ceiling</source>
        <translation>Converts to an integrated loudness under a true-peak ceiling</translation>
    </message>
    <message>
        <source>Measure Loudness</source>
        <translation>Measure Loudness</translation>
    </message>
    <message>
        <source>Shows the output&apos;s loudness and true peak after Convert and Auto Level</source>
        <translation>Shows the output&apos;s loudness and true peak after Convert and Auto Level</translation>
    </message>
    <message>
        <source>Fair Comparison</source>
        <translation>Fair Comparison</translation>
    </message>
    <message>
        <source>Plays the sound without the filter as loud as with it, so switching compares tone</source>
        <translation>Plays the sound without the filter as loud as with it, so switching compares tone</translation>
    </message>
    <message>
        <source>silent</source>
        <translation>silent</translation>
    </message>
    <message>
        <source>%1 LUFS, LRA %2 LU, TP %3 dBTP</source>
        <translation>%1 LUFS, LRA %2 LU, TP %3 dBTP</translation>
    </message>
    <message>
        <source>, level %1%</source>
        <translation>, level %1%</translation>
    </message>
    <message>
        <source>limiter -%1 dB max, %2% of time</source>
        <translation>limiter -%1 dB max, %2% of time</translation>
    </message>
    <message>
        <source> (TP ceiling)</source>
        <translation> (TP ceiling)</translation>
    </message>
    <message>
        <source> (largest gain)</source>
        <translation> (largest gain)</translation>
    </message>
    <message>
        <source>The system package installed Ruvo for Wave File and handles its installation: the package offers it for every sound file type, and the package manager installs, updates and removes it.</source>
        <translation>The system package installed Ruvo for Wave File and handles its installation: the package offers it for every sound file type, and the package manager installs, updates and removes it.</translation>
    </message>
    <message>
        <source>Converted to %1.</source>
        <translation>Converted to %1.</translation>
    </message>
    <message>
        <source>Convert was stopped; nothing was written.</source>
        <translation>Convert was stopped; nothing was written.</translation>
    </message>
    <message>
        <source>Convert failed: </source>
        <translation>Convert failed: </translation>
    </message>
    <message>
        <source>Auto Level is done.</source>
        <translation>Auto Level is done.</translation>
    </message>
    <message>
        <source>Auto Level was stopped.</source>
        <translation>Auto Level was stopped.</translation>
    </message>
    <message>
        <source>Auto Level failed: </source>
        <translation>Auto Level failed: </translation>
    </message>
</context>
<context>
    <name>TFruvowf</name>
    <message>
        <source>Ruvo for Wave File</source>
        <translation>Ruvo for Wave File</translation>
    </message>
    <message>
        <source>頭出し</source>
        <translation>Rewind to the start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>再生</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>自動レベル</source>
        <translation>Auto Level</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>変換</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Tesvia Filterの調整を行います</source>
        <translation>Adjusts the Tesvia Filter</translation>
    </message>
    <message>
        <source>入力レベルの調整を行います</source>
        <translation>Adjusts the input level</translation>
    </message>
    <message>
        <source>低音・高音のバランス調整を行います</source>
        <translation>Adjusts the balance of bass and treble</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>b</source>
        <translation>b</translation>
    </message>
    <message>
        <source>Tesvia Filter ON/OFF 切り替え</source>
        <translation>Switches the Tesvia Filter on or off</translation>
    </message>
    <message>
        <source>オーバーフロー警告ランプ</source>
        <translation>Lights when the sound clips</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>ファイルを開く...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>ファイルを開きます</source>
        <translation>Opens a sound file</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Ruvo for Wave File 終了</source>
        <translation>Quits Ruvo for Wave File</translation>
    </message>
    <message>
        <source>変換(&amp;C)</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>Tesvia、Balance 調整値を参考に適正なInputLevelを設定します</source>
        <translation>Sets the input level that suits the Tesvia and Balance settings</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Waveファイルを保存します</source>
        <translation>Saves the enhanced sound as a WAV file</translation>
    </message>
    <message>
        <source>ステレオ</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>保存時のWaveファイルをステレオに設定します</source>
        <translation>Saves WAV files in stereo</translation>
    </message>
    <message>
        <source>モノラル</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>保存時のWaveファイルをモノラルに設定します</source>
        <translation>Saves WAV files in mono</translation>
    </message>
    <message>
        <source>再生(&amp;P)</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>巻き戻し</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>曲のはじめに戻ります</source>
        <translation>Goes back to the start</translation>
    </message>
    <message>
        <source>初期値へ戻す</source>
        <translation>Reset Settings</translation>
    </message>
    <message>
        <source>初期設定値へ戻します</source>
        <translation>Puts the sliders and the switch back to their start</translation>
    </message>
    <message>
        <source>再生位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>入力レベル</source>
        <translation>Input level</translation>
    </message>
    <message>
        <source>Tesvia Filterの量</source>
        <translation>Tesvia Filter amount</translation>
    </message>
    <message>
        <source>低音・高音のバランス</source>
        <translation>Bass and treble balance</translation>
    </message>
    <message>
        <source>Tesvia Filter</source>
        <translation>Tesvia Filter</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>マウスの右クリックへ追加</source>
        <translation>Add to the Right-Click Menu</translation>
    </message>
    <message>
        <source>マウスの右クリックへOpen Ruvo for Wave Fileコマンドを追加</source>
        <translation>Adds &quot;Open with Ruvo for Wave File&quot; to the file manager&apos;s right-click menu</translation>
    </message>
    <message>
        <source>FFT表示</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>出力先</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>再生する出力先を選びます</source>
        <translation>Chooses the sound output to play on</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Ruvo for Wave File&#x3000;ヘルプ</source>
        <translation>Ruvo for Wave File Help</translation>
    </message>
    <message>
        <source>ヘルプファイルを開きます</source>
        <translation>Opens the help</translation>
    </message>
    <message>
        <source>最新情報</source>
        <translation>Latest Information</translation>
    </message>
    <message>
        <source>Korvane（株）のホームページを開きます</source>
        <translation>Opens the Korvane home page</translation>
    </message>
    <message>
        <source>Ruvo for Wave Fileについて</source>
        <translation>About Ruvo for Wave File</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>Version information</translation>
    </message>
    <message>
        <source>Tesvia Filter Mode 1</source>
        <translation>Tesvia Filter Mode 1</translation>
    </message>
    <message>
        <source>Tesvia Filter Mode 2</source>
        <translation>Tesvia Filter Mode 2</translation>
    </message>
    <message>
        <source>ラウドネスを指定して保存...</source>
        <translation>Convert to &amp;Loudness...</translation>
    </message>
    <message>
        <source>統合ラウドネスとトゥルーピークの上限を指定して保存します</source>
        <translation>Converts to an integrated loudness under a true-peak ceiling</translation>
    </message>
    <message>
        <source>ラウドネスを測定</source>
        <translation>Measure Loudness</translation>
    </message>
    <message>
        <source>保存と自動レベルのあとに出力のラウドネスを表示します</source>
        <translation>Shows the output&apos;s loudness and true peak after Convert and Auto Level</translation>
    </message>
    <message>
        <source>音量をそろえて比較</source>
        <translation>Fair Comparison</translation>
    </message>
    <message>
        <source>Tesvia Filterを切った音を、かけた音と同じラウドネスで再生します</source>
        <translation>Plays the sound without the Tesvia Filter as loud as with it, so switching compares tone</translation>
    </message>
</context>
<context>
    <name>TfInstall</name>
    <message>
        <source>インストール先</source>
        <translation>Install to</translation>
    </message>
    <message>
        <source>スタートメニューへショートカットを追加</source>
        <translation>Add to the applications menu</translation>
    </message>
    <message>
        <source>マウスの右クリックに追加</source>
        <translation>Add to the right-click menu</translation>
    </message>
    <message>
        <source>インストール完了後Setupファイルを削除</source>
        <translation>Delete the setup file when done</translation>
    </message>
</context>
<context>
    <name>LoudnessGoalDialog</name>
    <message>
        <source>Convert to Loudness</source>
        <translation>Convert to Loudness</translation>
    </message>
    <message>
        <source>Integrated loudness</source>
        <translation>Integrated loudness</translation>
    </message>
    <message>
        <source>True-peak ceiling</source>
        <translation>True-peak ceiling</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Podcast (-16 LUFS, -1 dBTP)</source>
        <translation>Podcast (-16 LUFS, -1 dBTP)</translation>
    </message>
    <message>
        <source>Streaming (-14 LUFS, -1 dBTP)</source>
        <translation>Streaming (-14 LUFS, -1 dBTP)</translation>
    </message>
    <message>
        <source>Broadcast, EBU R128 (-23 LUFS, -1 dBTP)</source>
        <translation>Broadcast, EBU R128 (-23 LUFS, -1 dBTP)</translation>
    </message>
</context>
</TS>
