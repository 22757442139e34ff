<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name></name>
    <message id="IDS_VERSION_UNKNOWN">
        <source>Version unknown</source>
        <translation>バージョン不明</translation>
    </message>
    <message id="IDS_VERSION_TARGETNEWER">
        <source>Update available</source>
        <translation>アップデートがあります</translation>
    </message>
    <message id="IDS_VERSION_SAME">
        <source>Up to date</source>
        <translation>最新です</translation>
    </message>
    <message id="IDS_VERSION_SOURCENEWER">
        <source>The camera has a newer version</source>
        <translation>カメラのバージョンの方が新しいです</translation>
    </message>
    <message id="IDS_ERROR_NO_ENABLED_UPDATES">
        <source>There is nothing to update: the camera already has this firmware.</source>
        <translation>アップデートするものはありません。カメラはすでにこのファームウェアです。</translation>
    </message>
    <message id="IDS_ERROR_OLD_FIRMWARE">
        <source>The camera&#x27;s firmware is too old to be updated by this program. Contact support.</source>
        <translation>カメラのファームウェアが古すぎるため、このプログラムではアップデートできません。サポートにお問い合わせください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_DEVICE_NOT_AVAILABLE">
        <source>The audio codec was not found. Reconnect the camera and try again.</source>
        <translation>オーディオコーデックが見つかりません。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_SET_DOWNLOAD_MODE_FAIL">
        <source>The audio codec could not enter update mode. Reconnect the camera and try again.</source>
        <translation>オーディオコーデックをアップデートモードにできませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_SEND_SIZE_INFO_FAIL">
        <source>The audio codec update could not be started. Reconnect the camera and try again.</source>
        <translation>オーディオコーデックのアップデートを開始できませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_SEND_SIZE_IMAGE_FAIL">
        <source>The audio codec firmware could not be sent. Reconnect the camera and try again.</source>
        <translation>オーディオコーデックのファームウェアを送信できませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_VERIFY_IMAGE_FAIL">
        <source>The audio codec firmware did not verify. Try again.</source>
        <translation>オーディオコーデックのファームウェアを検証できませんでした。もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_RESET_DEVICE_FAIL">
        <source>The audio codec did not restart. Unplug the camera, plug it in again and try again.</source>
        <translation>オーディオコーデックが再起動しませんでした。カメラを抜き差しして、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_WAIT_FOR_DEVICE_FAIL">
        <source>The audio codec did not come back after restarting. Unplug the camera, plug it in again and try again.</source>
        <translation>再起動後にオーディオコーデックが応答しません。カメラを抜き差しして、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_NOT_AVAILABLE">
        <source>The audio device was not found. Reconnect the camera and try again.</source>
        <translation>オーディオデバイスが見つかりません。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SET_DFU_MODE_FAIL">
        <source>The audio device could not enter update mode. Reconnect the camera and try again.</source>
        <translation>オーディオデバイスをアップデートモードにできませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_WAIT_DFU_DEVICE_FAIL">
        <source>The audio device did not appear in update mode. Reconnect the camera and try again.</source>
        <translation>アップデートモードのオーディオデバイスが見つかりません。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_QUERY_DFU_VERSION_FAIL">
        <source>The audio device&#x27;s version could not be read. Reconnect the camera and try again.</source>
        <translation>オーディオデバイスのバージョンを読み取れませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_ERASE_FLASH_FAIL">
        <source>The audio device&#x27;s memory could not be erased. Try again.</source>
        <translation>オーディオデバイスのメモリを消去できませんでした。もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_RESET_DEVICE_FAIL">
        <source>The audio device did not restart. Unplug the camera, plug it in again and try again.</source>
        <translation>オーディオデバイスが再起動しませんでした。カメラを抜き差しして、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SEND_SIZE_INFO_FAIL">
        <source>The audio device update could not be started. Reconnect the camera and try again.</source>
        <translation>オーディオデバイスのアップデートを開始できませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SEND_IMAGE_FAIL">
        <source>The audio firmware could not be sent. Keep the camera connected and try again.</source>
        <translation>オーディオファームウェアを送信できませんでした。カメラを接続したまま、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SET_DOWNLOAD_MODE_FAIL">
        <source>The audio device could not enter download mode. Reconnect the camera and try again.</source>
        <translation>オーディオデバイスをダウンロードモードにできませんでした。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_VERIFY_DATA_FAIL">
        <source>The audio firmware did not verify after writing. Try again.</source>
        <translation>書き込んだオーディオファームウェアを検証できませんでした。もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_REENABLE_AUDIOHID_MODE_FAIL">
        <source>The audio device could not return to normal mode. Unplug the camera and plug it in again.</source>
        <translation>オーディオデバイスを通常モードに戻せませんでした。カメラを抜き差ししてください。</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_WAIT_AUDIOHID_DEVICE_FAIL">
        <source>The audio device did not come back in normal mode. Unplug the camera and plug it in again.</source>
        <translation>通常モードのオーディオデバイスが見つかりません。カメラを抜き差ししてください。</translation>
    </message>
    <message id="IDS_ERROR_IMAGE_NOT_AVAILABLE">
        <source>The firmware file is missing from this program. Reinstall the updater.</source>
        <translation>ファームウェアファイルが見つかりません。アップデーターを再インストールしてください。</translation>
    </message>
    <message id="IDS_ERROR_IMAGE_READ_FAIL">
        <source>The firmware file could not be read or is damaged. Reinstall the updater.</source>
        <translation>ファームウェアファイルを読み取れないか、破損しています。アップデーターを再インストールしてください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_NOT_AVAILABLE">
        <source>The camera was not found. Connect it and try again.</source>
        <translation>カメラが見つかりません。カメラを接続して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_INIT_FAIL">
        <source>The camera refused to start the update. Unplug the camera, plug it in again and try again.</source>
        <translation>カメラがアップデートの開始を拒否しました。カメラを抜き差しして、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_SEND_DATA_FAIL">
        <source>The firmware could not be sent to the camera. Keep the camera connected and try again.</source>
        <translation>ファームウェアをカメラに送信できませんでした。カメラを接続したまま、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_FINALIZE_FAIL">
        <source>The camera could not finish installing the firmware. Keep it connected and try again.</source>
        <translation>カメラがファームウェアのインストールを完了できませんでした。接続したまま、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_EEPROM_DEVICE_NOT_AVAILABLE">
        <source>The camera&#x27;s configuration memory was not found. Reconnect the camera and try again.</source>
        <translation>カメラの設定メモリが見つかりません。カメラを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_EEPROM_DEVICE_INVALID_DATA">
        <source>The configuration file is damaged. Reinstall the updater.</source>
        <translation>設定ファイルが破損しています。アップデーターを再インストールしてください。</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_EEPROM_DEVICE_SEND_DATA_FAIL">
        <source>The camera&#x27;s configuration could not be written. Keep the camera connected and try again.</source>
        <translation>カメラの設定を書き込めませんでした。カメラを接続したまま、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_MULTIPLE_DEVICE_FAIL">
        <source>More than one camera is connected. Leave only the camera to update connected and try again.</source>
        <translation>複数のカメラが接続されています。アップデートするカメラだけを接続して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_MIRACAST_DEVICE_NOT_AVAILABLE">
        <source>The wireless display adapter was not found. Connect it and try again.</source>
        <translation>ワイヤレスディスプレイアダプターが見つかりません。接続して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_MASS_STORAGE_DEVICE_NOT_AVAILABLE">
        <source>The device&#x27;s storage was not found. Reconnect the device and try again.</source>
        <translation>デバイスのストレージが見つかりません。デバイスを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_FAILED_DEVICE_MODE_CHANGE">
        <source>The device could not switch to update mode. Reconnect it and try again.</source>
        <translation>デバイスをアップデートモードに切り替えられませんでした。接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_SET_MASS_STORAGE_MODE_FAIL">
        <source>The device could not switch to storage mode. Reconnect it and try again.</source>
        <translation>デバイスをストレージモードに切り替えられませんでした。接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_SEARCH_MASS_STORAGE_DRIVE_FAIL">
        <source>The device&#x27;s storage drive was not found. Reconnect the device and try again.</source>
        <translation>デバイスのストレージドライブが見つかりません。デバイスを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_MASS_STORAGE_WRITE_FAIL">
        <source>The firmware could not be written to the device&#x27;s storage. Try again.</source>
        <translation>デバイスのストレージにファームウェアを書き込めませんでした。もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_POWERLEVEL">
        <source>The device&#x27;s power level is too low for an update. Charge it and try again.</source>
        <translation>デバイスの電力が不足しているためアップデートできません。充電してから、もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_UPDATE_CHECK_FAIL">
        <source>The update could not be checked. Try again.</source>
        <translation>アップデートを確認できませんでした。もう一度お試しください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_VERSIONINFO_READ_ERROR">
        <source>The device&#x27;s version could not be read. Reconnect the device and try again.</source>
        <translation>デバイスのバージョンを読み取れませんでした。デバイスを接続し直して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_HOST_BATTERY_LEVEL">
        <source>The computer&#x27;s battery is too low. Connect it to mains power and try again.</source>
        <translation>コンピューターのバッテリー残量が不足しています。電源に接続して、もう一度お試しください。</translation>
    </message>
    <message id="IDS_ERROR_CAMERA_NOT_BACK">
        <source>The camera did not come back after restarting. Unplug the camera, plug it in again and check its version.</source>
        <translation>再起動後にカメラが戻りませんでした。カメラを抜き差しして、バージョンを確認してください。</translation>
    </message>
    <message id="IDS_ERROR_TARGET_DEVICE_VERSION_MISMATCH">
        <source>The camera reports a different version than expected after the update. Unplug the camera, plug it in again and check its version.</source>
        <translation>アップデート後のカメラのバージョンが想定と異なります。カメラを抜き差しして、バージョンを確認してください。</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_SEND_IMAGE_AUTHENTICATION_ERROR">
        <source>The device did not accept the firmware&#x27;s signature. Reinstall the updater and try again.</source>
        <translation>デバイスがファームウェアの署名を受け付けませんでした。アップデーターを再インストールして、もう一度お試しください。</translation>
    </message>
    <message id="IDS_DEVICE_NOT_FOUND">
        <source>No camera found. Connect the camera to this computer.</source>
        <translation>カメラが見つかりません。カメラをこのコンピューターに接続してください。</translation>
    </message>
    <message id="FirmwareUpToDate">
        <source>The camera&apos;s firmware is up to date.</source>
        <translation>カメラのファームウェアは最新です。</translation>
    </message>
    <message id="UpToDate">
        <source>(up to date)</source>
        <translation>（最新）</translation>
    </message>
    <message id="IDS_UPDATE_RECOMMENDED">
        <source>A firmware update is available for your camera. We recommend installing it now.</source>
        <translation>カメラのファームウェアアップデートがあります。今すぐインストールすることをお勧めします。</translation>
    </message>
    <message id="ReleaseNotes">
        <source>Release notes</source>
        <translation>リリースノート</translation>
    </message>
    <message id="Never">
        <source>Never</source>
        <translation>アップデートしない</translation>
    </message>
    <message id="UpdateLater">
        <source>Update later</source>
        <translation>後でアップデート</translation>
    </message>
    <message id="UpdateNow">
        <source>Update now</source>
        <translation>今すぐアップデート</translation>
    </message>
    <message id="Confirm">
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message id="Cancel">
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message id="Close">
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message id="UploadQuestionTitle">
        <source>Send update logs?</source>
        <translation>アップデートのログを送信しますか？</translation>
    </message>
    <message id="UploadQuestion">
        <source>May the update logs of this computer be sent to Corvane to help fix problems?

If you agree, the log of each run goes to Corvane&apos;s log store (%1) when the window closes. It holds the camera&apos;s name and versions, the steps of the update and its errors, and an id of this computer that is not its machine id. Your user name, your home folder and the computer&apos;s name are left out.

The log of this run is kept on this computer at %2. You can change your answer at any time in the Info panel.</source>
        <translation>問題の解決に役立てるため、このコンピューターのアップデートのログを Corvane に送信してもよろしいですか？

同意すると、ウィンドウを閉じるときに各実行のログが Corvane のログ保管場所（%1）に送信されます。ログにはカメラの名前とバージョン、アップデートの手順とエラー、およびマシン ID とは異なるこのコンピューターの ID が含まれます。ユーザー名、ホームフォルダー、コンピューター名は含まれません。

今回の実行ログはこのコンピューターの %2 に保存されています。回答は「情報」パネルでいつでも変更できます。</translation>
    </message>
    <message id="DontSend">
        <source>Don&apos;t send</source>
        <translation>送信しない</translation>
    </message>
    <message id="Send">
        <source>Send</source>
        <translation>送信する</translation>
    </message>
    <message id="ShowLog">
        <source>Show log</source>
        <translation>ログを表示</translation>
    </message>
    <message id="LogAsSent">
        <source>The log as it would be sent:</source>
        <translation>送信されるログの内容：</translation>
    </message>
    <message id="LogUnreadable">
        <source>(The log cannot be read.)</source>
        <translation>（ログを読み込めません。）</translation>
    </message>
    <message id="UploadOption">
        <source>Send update logs to Corvane when the window closes</source>
        <translation>閉じるときにアップデートのログを Corvane に送信する</translation>
    </message>
    <message id="UploadOptionSetForTheMachine">
        <source>Send update logs to Corvane (set by the administrator)</source>
        <translation>アップデートのログを Corvane に送信する（管理者が設定）</translation>
    </message>
    <message id="Retry">
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message id="Disagree">
        <source>Disagree</source>
        <translation>同意しない</translation>
    </message>
    <message id="Agree">
        <source>Agree</source>
        <translation>同意する</translation>
    </message>
    <message id="NeverUpdateWarning">
        <source>Without this update your camera may miss fixes and improvements. You can still update it later from our</source>
        <translation>このアップデートを行わないと、カメラに修正や改善が適用されません。後でアップデートする場合は次のページをご覧ください：</translation>
    </message>
    <message id="CorvaneSupportPage">
        <source>support page</source>
        <translation>サポートページ</translation>
    </message>
    <message id="UpdateLaterMessage">
        <source>When should we remind you about this update?</source>
        <translation>このアップデートをいつ通知しますか？</translation>
    </message>
    <message id="Later">
        <source>(later)</source>
        <translation>（後で）</translation>
    </message>
    <message id="UpdateInProgress">
        <source>Updating the camera. Keep it connected and do not put the computer to sleep until the update has finished.</source>
        <translation>カメラをアップデートしています。アップデートが終わるまで、カメラを接続したままにし、コンピューターをスリープさせないでください。</translation>
    </message>
    <message id="Updating">
        <source>(updating)</source>
        <translation>（アップデート中）</translation>
    </message>
    <message id="UpdateCompleted">
        <source>The update has finished and the camera runs the new firmware.</source>
        <translation>アップデートが完了し、カメラは新しいファームウェアで動作しています。</translation>
    </message>
    <message id="UpdateVerifying">
        <source>Verifying the update: the camera is restarting and its versions are read again. This can take up to a minute and a half.</source>
        <translation>アップデートを確認しています。カメラが再起動し、バージョンを読み直しています。最大で1分半ほどかかります。</translation>
    </message>
    <message id="Info">
        <source>Info</source>
        <translation>情報</translation>
    </message>
    <message id="InfoLogPath">
        <source>Log path: %1</source>
        <translation>ログファイル: %1</translation>
    </message>
    <message id="InfoDevice">
        <source>Device: %1    Current Version: %2</source>
        <translation>デバイス: %1    現在のバージョン: %2</translation>
    </message>
    <message id="InfoDeviceNotFound">
        <source>Device not found</source>
        <translation>デバイスが見つかりません</translation>
    </message>
    <message id="InfoImage">
        <source>Image: %1    Target Version: %2</source>
        <translation>イメージ: %1    新しいバージョン: %2</translation>
    </message>
    <message id="InfoImageNotFound">
        <source>Image not found</source>
        <translation>イメージが見つかりません</translation>
    </message>
    <message id="InfoRelationUnknown">
        <source>Source or target version unknown</source>
        <translation>現在または新しいバージョンが不明です</translation>
    </message>
    <message id="InfoRelationNewer">
        <source>Target version newer than current</source>
        <translation>新しいバージョンは現在のバージョンより新しいです</translation>
    </message>
    <message id="InfoRelationSame">
        <source>Target version same as current</source>
        <translation>新しいバージョンは現在のバージョンと同じです</translation>
    </message>
    <message id="InfoRelationOlder">
        <source>Target version older than current</source>
        <translation>新しいバージョンは現在のバージョンより古いです</translation>
    </message>
    <message id="InfoRelationNone">
        <source>No update available</source>
        <translation>アップデートはありません</translation>
    </message>
    <message id="InfoWillBeUpdated">
        <source>Device will be updated</source>
        <translation>デバイスはアップデートされます</translation>
    </message>
    <message id="ToContinueUpdating">
        <source>To continue updating, read and agree to the following licence agreement.

</source>
        <translation>アップデートを続けるには、次の使用許諾契約をお読みになり、同意してください。

</translation>
    </message>
    <message id="FirmwareUpdate">
        <source>Firmware Update</source>
        <translation>ファームウェアアップデート</translation>
    </message>
    <message id="ImageNotFound">
        <source>No firmware image found</source>
        <translation>ファームウェアイメージが見つかりません</translation>
    </message>
    <message id="UpdateLaterOptions">
        <source>Update later</source>
        <translation>後でアップデート</translation>
    </message>
    <message id="UpdateLaterOneHour">
        <source>In one hour</source>
        <translation>1時間後</translation>
    </message>
    <message id="UpdateLaterOneDay">
        <source>Tomorrow</source>
        <translation>明日</translation>
    </message>
    <message id="UpdateLaterOneWeek">
        <source>In one week</source>
        <translation>1週間後</translation>
    </message>
    <message id="UpdateFailed">
        <source>The update did not finish. Check the camera&apos;s connection and try again.</source>
        <translation>アップデートが完了しませんでした。カメラの接続を確認して、もう一度お試しください。</translation>
    </message>
    <message id="CameraLabel">
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message id="CurrentVersionLabel">
        <source>Current version:</source>
        <translation>現在のバージョン：</translation>
    </message>
    <message id="TargetVersionLabel">
        <source>New version:</source>
        <translation>新しいバージョン：</translation>
    </message>
    <message id="UpdateNoteLabel">
        <source>Update status</source>
        <translation>アップデートの状態</translation>
    </message>
    <message id="CurrentStepLabel">
        <source>Current step:</source>
        <translation>現在のステップ：</translation>
    </message>
    <message id="TotalProgressLabel">
        <source>Overall:</source>
        <translation>全体：</translation>
    </message>
    <message id="PleaseWait">
        <source>Please wait…</source>
        <translation>お待ちください…</translation>
    </message>
    <message id="PanelTextLabel">
        <source>Panel text</source>
        <translation>パネルのテキスト</translation>
    </message>
    <message id="AgreementTitle">
        <source>Licence agreement</source>
        <translation>使用許諾契約</translation>
    </message>
    <message id="LogFileUnavailable">
        <source>The log of this run could not be written to %1.</source>
        <translation>今回の実行ログを %1 に保存できませんでした。</translation>
    </message>
    <message id="CameraListLabel">
        <source>Several cameras are attached. Choose the one to update:</source>
        <translation>複数のカメラが接続されています。アップデートするカメラを選んでください：</translation>
    </message>
    <message id="NoCameraChosen">
        <source>No camera chosen yet.</source>
        <translation>カメラがまだ選ばれていません。</translation>
    </message>
    <message id="CameraRowName">
        <source>%1 at %2</source>
        <translation>%1（%2）</translation>
    </message>
    <message id="CameraRowNameSerial">
        <source>%1 at %2, serial number %3</source>
        <translation>%1（%2、シリアル番号 %3）</translation>
    </message>
    <message id="CameraRowOutdated">
        <source>Version %1, can be updated to %2</source>
        <translation>バージョン %1、%2 にアップデートできます</translation>
    </message>
    <message id="CameraRowCurrent">
        <source>Version %1, up to date</source>
        <translation>バージョン %1、最新です</translation>
    </message>
    <message id="CameraRowUnread">
        <source>Its versions cannot be read</source>
        <translation>バージョンを読み取れません</translation>
    </message>
</context>
</TS>
