<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="IDS_VERSION_UNKNOWN">
        <source>Version unknown</source>
        <translation>Version unknown</translation>
    </message>
    <message id="IDS_VERSION_TARGETNEWER">
        <source>Update available</source>
        <translation>Update available</translation>
    </message>
    <message id="IDS_VERSION_SAME">
        <source>Up to date</source>
        <translation>Up to date</translation>
    </message>
    <message id="IDS_VERSION_SOURCENEWER">
        <source>The camera has a newer version</source>
        <translation>The camera has a newer version</translation>
    </message>
    <message id="IDS_ERROR_NO_ENABLED_UPDATES">
        <source>There is nothing to update: the camera already has this firmware.</source>
        <translation>There is nothing to update: the camera already has this firmware.</translation>
    </message>
    <message id="IDS_ERROR_OLD_FIRMWARE">
        <source>The camera&#x27;s firmware is too old to be updated by this program. Contact support.</source>
        <translation>The camera&#x27;s firmware is too old to be updated by this program. Contact support.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_DEVICE_NOT_AVAILABLE">
        <source>The audio codec was not found. Reconnect the camera and try again.</source>
        <translation>The audio codec was not found. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_SET_DOWNLOAD_MODE_FAIL">
        <source>The audio codec could not enter update mode. Reconnect the camera and try again.</source>
        <translation>The audio codec could not enter update mode. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_SEND_SIZE_INFO_FAIL">
        <source>The audio codec update could not be started. Reconnect the camera and try again.</source>
        <translation>The audio codec update could not be started. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_SEND_SIZE_IMAGE_FAIL">
        <source>The audio codec firmware could not be sent. Reconnect the camera and try again.</source>
        <translation>The audio codec firmware could not be sent. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_VERIFY_IMAGE_FAIL">
        <source>The audio codec firmware did not verify. Try again.</source>
        <translation>The audio codec firmware did not verify. Try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_RESET_DEVICE_FAIL">
        <source>The audio codec did not restart. Unplug the camera, plug it in again and try again.</source>
        <translation>The audio codec did not restart. Unplug the camera, plug it in again and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_CODEC_WAIT_FOR_DEVICE_FAIL">
        <source>The audio codec did not come back after restarting. Unplug the camera, plug it in again and try again.</source>
        <translation>The audio codec did not come back after restarting. Unplug the camera, plug it in again and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_NOT_AVAILABLE">
        <source>The audio device was not found. Reconnect the camera and try again.</source>
        <translation>The audio device was not found. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SET_DFU_MODE_FAIL">
        <source>The audio device could not enter update mode. Reconnect the camera and try again.</source>
        <translation>The audio device could not enter update mode. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_WAIT_DFU_DEVICE_FAIL">
        <source>The audio device did not appear in update mode. Reconnect the camera and try again.</source>
        <translation>The audio device did not appear in update mode. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_QUERY_DFU_VERSION_FAIL">
        <source>The audio device&#x27;s version could not be read. Reconnect the camera and try again.</source>
        <translation>The audio device&#x27;s version could not be read. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_ERASE_FLASH_FAIL">
        <source>The audio device&#x27;s memory could not be erased. Try again.</source>
        <translation>The audio device&#x27;s memory could not be erased. Try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_RESET_DEVICE_FAIL">
        <source>The audio device did not restart. Unplug the camera, plug it in again and try again.</source>
        <translation>The audio device did not restart. Unplug the camera, plug it in again and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SEND_SIZE_INFO_FAIL">
        <source>The audio device update could not be started. Reconnect the camera and try again.</source>
        <translation>The audio device update could not be started. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SEND_IMAGE_FAIL">
        <source>The audio firmware could not be sent. Keep the camera connected and try again.</source>
        <translation>The audio firmware could not be sent. Keep the camera connected and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_SET_DOWNLOAD_MODE_FAIL">
        <source>The audio device could not enter download mode. Reconnect the camera and try again.</source>
        <translation>The audio device could not enter download mode. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_VERIFY_DATA_FAIL">
        <source>The audio firmware did not verify after writing. Try again.</source>
        <translation>The audio firmware did not verify after writing. Try again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_REENABLE_AUDIOHID_MODE_FAIL">
        <source>The audio device could not return to normal mode. Unplug the camera and plug it in again.</source>
        <translation>The audio device could not return to normal mode. Unplug the camera and plug it in again.</translation>
    </message>
    <message id="IDS_ERROR_AUDIO_DEVICE_WAIT_AUDIOHID_DEVICE_FAIL">
        <source>The audio device did not come back in normal mode. Unplug the camera and plug it in again.</source>
        <translation>The audio device did not come back in normal mode. Unplug the camera and plug it in again.</translation>
    </message>
    <message id="IDS_ERROR_IMAGE_NOT_AVAILABLE">
        <source>The firmware file is missing from this program. Reinstall the updater.</source>
        <translation>The firmware file is missing from this program. Reinstall the updater.</translation>
    </message>
    <message id="IDS_ERROR_IMAGE_READ_FAIL">
        <source>The firmware file could not be read or is damaged. Reinstall the updater.</source>
        <translation>The firmware file could not be read or is damaged. Reinstall the updater.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_NOT_AVAILABLE">
        <source>The camera was not found. Connect it and try again.</source>
        <translation>The camera was not found. Connect it and try again.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_INIT_FAIL">
        <source>The camera refused to start the update. Unplug the camera, plug it in again and try again.</source>
        <translation>The camera refused to start the update. Unplug the camera, plug it in again and try again.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_SEND_DATA_FAIL">
        <source>The firmware could not be sent to the camera. Keep the camera connected and try again.</source>
        <translation>The firmware could not be sent to the camera. Keep the camera connected and try again.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_DEVICE_FINALIZE_FAIL">
        <source>The camera could not finish installing the firmware. Keep it connected and try again.</source>
        <translation>The camera could not finish installing the firmware. Keep it connected and try again.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_EEPROM_DEVICE_NOT_AVAILABLE">
        <source>The camera&#x27;s configuration memory was not found. Reconnect the camera and try again.</source>
        <translation>The camera&#x27;s configuration memory was not found. Reconnect the camera and try again.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_EEPROM_DEVICE_INVALID_DATA">
        <source>The configuration file is damaged. Reinstall the updater.</source>
        <translation>The configuration file is damaged. Reinstall the updater.</translation>
    </message>
    <message id="IDS_ERROR_VIDEO_EEPROM_DEVICE_SEND_DATA_FAIL">
        <source>The camera&#x27;s configuration could not be written. Keep the camera connected and try again.</source>
        <translation>The camera&#x27;s configuration could not be written. Keep the camera connected and try again.</translation>
    </message>
    <message id="IDS_ERROR_MULTIPLE_DEVICE_FAIL">
        <source>More than one camera is connected. Leave only the camera to update connected and try again.</source>
        <translation>More than one camera is connected. Leave only the camera to update connected and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_MIRACAST_DEVICE_NOT_AVAILABLE">
        <source>The wireless display adapter was not found. Connect it and try again.</source>
        <translation>The wireless display adapter was not found. Connect it and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_MASS_STORAGE_DEVICE_NOT_AVAILABLE">
        <source>The device&#x27;s storage was not found. Reconnect the device and try again.</source>
        <translation>The device&#x27;s storage was not found. Reconnect the device and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_FAILED_DEVICE_MODE_CHANGE">
        <source>The device could not switch to update mode. Reconnect it and try again.</source>
        <translation>The device could not switch to update mode. Reconnect it and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_SET_MASS_STORAGE_MODE_FAIL">
        <source>The device could not switch to storage mode. Reconnect it and try again.</source>
        <translation>The device could not switch to storage mode. Reconnect it and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_SEARCH_MASS_STORAGE_DRIVE_FAIL">
        <source>The device&#x27;s storage drive was not found. Reconnect the device and try again.</source>
        <translation>The device&#x27;s storage drive was not found. Reconnect the device and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_MASS_STORAGE_WRITE_FAIL">
        <source>The firmware could not be written to the device&#x27;s storage. Try again.</source>
        <translation>The firmware could not be written to the device&#x27;s storage. Try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_POWERLEVEL">
        <source>The device&#x27;s power level is too low for an update. Charge it and try again.</source>
        <translation>The device&#x27;s power level is too low for an update. Charge it and try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_UPDATE_CHECK_FAIL">
        <source>The update could not be checked. Try again.</source>
        <translation>The update could not be checked. Try again.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_VERSIONINFO_READ_ERROR">
        <source>The device&#x27;s version could not be read. Reconnect the device and try again.</source>
        <translation>The device&#x27;s version could not be read. Reconnect the device and try again.</translation>
    </message>
    <message id="IDS_HOST_BATTERY_LEVEL">
        <source>The computer&#x27;s battery is too low. Connect it to mains power and try again.</source>
        <translation>The computer&#x27;s battery is too low. Connect it to mains power and try again.</translation>
    </message>
    <message id="IDS_ERROR_CAMERA_NOT_BACK">
        <source>The camera did not come back after restarting. Unplug the camera, plug it in again and check its version.</source>
        <translation>The camera did not come back after restarting. Unplug the camera, plug it in again and check its version.</translation>
    </message>
    <message id="IDS_ERROR_TARGET_DEVICE_VERSION_MISMATCH">
        <source>The camera reports a different version than expected after the update. Unplug the camera, plug it in again and check its version.</source>
        <translation>The camera reports a different version than expected after the update. Unplug the camera, plug it in again and check its version.</translation>
    </message>
    <message id="IDS_UPDATE_ERROR_SEND_IMAGE_AUTHENTICATION_ERROR">
        <source>The device did not accept the firmware&#x27;s signature. Reinstall the updater and try again.</source>
        <translation>The device did not accept the firmware&#x27;s signature. Reinstall the updater and try again.</translation>
    </message>
    <message id="IDS_DEVICE_NOT_FOUND">
        <source>No camera found. Connect the camera to this computer.</source>
        <translation>No camera found. Connect the camera to this computer.</translation>
    </message>
    <message id="FirmwareUpToDate">
        <source>The camera&apos;s firmware is up to date.</source>
        <translation>The camera&apos;s firmware is up to date.</translation>
    </message>
    <message id="UpToDate">
        <source>(up to date)</source>
        <translation>(up to date)</translation>
    </message>
    <message id="IDS_UPDATE_RECOMMENDED">
        <source>A firmware update is available for your camera. We recommend installing it now.</source>
        <translation>A firmware update is available for your camera. We recommend installing it now.</translation>
    </message>
    <message id="ReleaseNotes">
        <source>Release notes</source>
        <translation>Release notes</translation>
    </message>
    <message id="Never">
        <source>Never</source>
        <translation>Never</translation>
    </message>
    <message id="UpdateLater">
        <source>Update later</source>
        <translation>Update later</translation>
    </message>
    <message id="UpdateNow">
        <source>Update now</source>
        <translation>Update now</translation>
    </message>
    <message id="Confirm">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="Cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="UploadQuestionTitle">
        <source>Send update logs?</source>
        <translation>Send update logs?</translation>
    </message>
    <message id="UploadQuestion">
        <source>May the update logs of this computer be sent to Corvane to help fix problems?

If you agree, the log of each run goes to Corvane&apos;s log store (%1) when the window closes. It holds the camera&apos;s name and versions, the steps of the update and its errors, and an id of this computer that is not its machine id. Your user name, your home folder and the computer&apos;s name are left out.

The log of this run is kept on this computer at %2. You can change your answer at any time in the Info panel.</source>
        <translation>May the update logs of this computer be sent to Corvane to help fix problems?

If you agree, the log of each run goes to Corvane&apos;s log store (%1) when the window closes. It holds the camera&apos;s name and versions, the steps of the update and its errors, and an id of this computer that is not its machine id. Your user name, your home folder and the computer&apos;s name are left out.

The log of this run is kept on this computer at %2. You can change your answer at any time in the Info panel.</translation>
    </message>
    <message id="DontSend">
        <source>Don&apos;t send</source>
        <translation>Don&apos;t send</translation>
    </message>
    <message id="Send">
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message id="ShowLog">
        <source>Show log</source>
        <translation>Show log</translation>
    </message>
    <message id="LogAsSent">
        <source>The log as it would be sent:</source>
        <translation>The log as it would be sent:</translation>
    </message>
    <message id="LogUnreadable">
        <source>(The log cannot be read.)</source>
        <translation>(The log cannot be read.)</translation>
    </message>
    <message id="UploadOption">
        <source>Send update logs to Corvane when the window closes</source>
        <translation>Send update logs to Corvane when the window closes</translation>
    </message>
    <message id="UploadOptionSetForTheMachine">
        <source>Send update logs to Corvane (set by the administrator)</source>
        <translation>Send update logs to Corvane (set by the administrator)</translation>
    </message>
    <message id="Retry">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="Disagree">
        <source>Disagree</source>
        <translation>Disagree</translation>
    </message>
    <message id="Agree">
        <source>Agree</source>
        <translation>Agree</translation>
    </message>
    <message id="NeverUpdateWarning">
        <source>Without this update your camera may miss fixes and improvements. You can still update it later from our</source>
        <translation>Without this update your camera may miss fixes and improvements. You can still update it later from our</translation>
    </message>
    <message id="CorvaneSupportPage">
        <source>support page</source>
        <translation>support page</translation>
    </message>
    <message id="UpdateLaterMessage">
        <source>When should we remind you about this update?</source>
        <translation>When should we remind you about this update?</translation>
    </message>
    <message id="Later">
        <source>(later)</source>
        <translation>(later)</translation>
    </message>
    <message id="UpdateInProgress">
        <source>Updating the camera. Keep it connected and do not put the computer to sleep until the update has finished.</source>
        <translation>Updating the camera. Keep it connected and do not put the computer to sleep until the update has finished.</translation>
    </message>
    <message id="Updating">
        <source>(updating)</source>
        <translation>(updating)</translation>
    </message>
    <message id="UpdateCompleted">
        <source>The update has finished and the camera runs the new firmware.</source>
        <translation>The update has finished and the camera runs the new firmware.</translation>
    </message>
    <message id="UpdateVerifying">
        <source>Verifying the update: the camera is restarting and its versions are read again. This can take up to a minute and a half.</source>
        <translation>Verifying the update: the camera is restarting and its versions are read again. This can take up to a minute and a half.</translation>
    </message>
    <message id="Info">
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message id="InfoLogPath">
        <source>Log path: %1</source>
        <translation>Log path: %1</translation>
    </message>
    <message id="InfoDevice">
        <source>Device: %1    Current Version: %2</source>
        <translation>Device: %1    Current Version: %2</translation>
    </message>
    <message id="InfoDeviceNotFound">
        <source>Device not found</source>
        <translation>Device not found</translation>
    </message>
    <message id="InfoImage">
        <source>Image: %1    Target Version: %2</source>
        <translation>Image: %1    Target Version: %2</translation>
    </message>
    <message id="InfoImageNotFound">
        <source>Image not found</source>
        <translation>Image not found</translation>
    </message>
    <message id="InfoRelationUnknown">
        <source>Source or target version unknown</source>
        <translation>Source or target version unknown</translation>
    </message>
    <message id="InfoRelationNewer">
        <source>Target version newer than current</source>
        <translation>Target version newer than current</translation>
    </message>
    <message id="InfoRelationSame">
        <source>Target version same as current</source>
        <translation>Target version same as current</translation>
    </message>
    <message id="InfoRelationOlder">
        <source>Target version older than current</source>
        <translation>Target version older than current</translation>
    </message>
    <message id="InfoRelationNone">
        <source>No update available</source>
        <translation>No update available</translation>
    </message>
    <message id="InfoWillBeUpdated">
        <source>Device will be updated</source>
        <translation>Device will be updated</translation>
    </message>
    <message id="ToContinueUpdating">
        <source>To continue updating, read and agree to the following licence agreement.

</source>
        <translation>To continue updating, read and agree to the following licence agreement.

</translation>
    </message>
    <message id="FirmwareUpdate">
        <source>Firmware Update</source>
        <translation>Firmware Update</translation>
    </message>
    <message id="ImageNotFound">
        <source>No firmware image found</source>
        <translation>No firmware image found</translation>
    </message>
    <message id="UpdateLaterOptions">
        <source>Update later</source>
        <translation>Update later</translation>
    </message>
    <message id="UpdateLaterOneHour">
        <source>In one hour</source>
        <translation>In one hour</translation>
    </message>
    <message id="UpdateLaterOneDay">
        <source>Tomorrow</source>
        <translation>Tomorrow</translation>
    </message>
    <message id="UpdateLaterOneWeek">
        <source>In one week</source>
        <translation>In one week</translation>
    </message>
    <message id="UpdateFailed">
        <source>The update did not finish. Check the camera&apos;s connection and try again.</source>
        <translation>The update did not finish. Check the camera&apos;s connection and try again.</translation>
    </message>
    <message id="CameraLabel">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="CurrentVersionLabel">
        <source>Current version:</source>
        <translation>Current version:</translation>
    </message>
    <message id="TargetVersionLabel">
        <source>New version:</source>
        <translation>New version:</translation>
    </message>
    <message id="UpdateNoteLabel">
        <source>Update status</source>
        <translation>Update status</translation>
    </message>
    <message id="CurrentStepLabel">
        <source>Current step:</source>
        <translation>Current step:</translation>
    </message>
    <message id="TotalProgressLabel">
        <source>Overall:</source>
        <translation>Overall:</translation>
    </message>
    <message id="PleaseWait">
        <source>Please wait…</source>
        <translation>Please wait…</translation>
    </message>
    <message id="PanelTextLabel">
        <source>Panel text</source>
        <translation>Panel text</translation>
    </message>
    <message id="AgreementTitle">
        <source>Licence agreement</source>
        <translation>Licence agreement</translation>
    </message>
    <message id="LogFileUnavailable">
        <source>The log of this run could not be written to %1.</source>
        <translation>The log of this run could not be written to %1.</translation>
    </message>
    <message id="CameraListLabel">
        <source>Several cameras are attached. Choose the one to update:</source>
        <translation>Several cameras are attached. Choose the one to update:</translation>
    </message>
    <message id="NoCameraChosen">
        <source>No camera chosen yet.</source>
        <translation>No camera chosen yet.</translation>
    </message>
    <message id="CameraRowName">
        <source>%1 at %2</source>
        <translation>%1 at %2</translation>
    </message>
    <message id="CameraRowNameSerial">
        <source>%1 at %2, serial number %3</source>
        <translation>%1 at %2, serial number %3</translation>
    </message>
    <message id="CameraRowOutdated">
        <source>Version %1, can be updated to %2</source>
        <translation>Version %1, can be updated to %2</translation>
    </message>
    <message id="CameraRowCurrent">
        <source>Version %1, up to date</source>
        <translation>Version %1, up to date</translation>
    </message>
    <message id="CameraRowUnread">
        <source>Its versions cannot be read</source>
        <translation>Its versions cannot be read</translation>
    </message>
</context>
</TS>
