import QtQuick
import Kavro

// The full-window player: backdrop or picture, spinner, one blocking card, and the places of
// the controls, toasts, next-episode card and picture-in-picture overlay. Pops with no result.
Item {
    id: page
    objectName: "playerScreen"
    property ScreenServices services: null
    property string title
    property string detailLine
    property string streamUrl
    property string imageUrl
    property string mediaId
    property string mediaType
    property string nextEpisodeTitle
    property real startPositionMillis: -1
    property var genres: []
    property pageAction nextEpisodeAction
    property pageAction previousEpisodeAction
    readonly property alias screenState: screenState
    // The backdrop or the picture covers the whole page: the root paints nothing under them.
    readonly property bool opaque: true
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    PlayerScreenState {
        id: screenState
        services: page.services
        title: page.title
        detailLine: page.detailLine
        streamUrl: page.streamUrl
        imageUrl: page.imageUrl
        mediaId: page.mediaId
        mediaType: page.mediaType
        nextEpisodeTitle: page.nextEpisodeTitle
        startPositionMillis: page.startPositionMillis
        genres: page.genres
        nextEpisodeAction: page.nextEpisodeAction
        previousEpisodeAction: page.previousEpisodeAction
        surface: videoSurface
    }

    // Taps: one toggles the controls, two toggle full screen. Below the cards, whose buttons
    // take their own clicks.
    TapHandler {
        // In picture-in-picture the small overlay takes the taps.
        enabled: !screenState.isPip
        onSingleTapped: screenState._toggleControls()
        onDoubleTapped: screenState._toggleFullscreen()
    }

    // 1. Background. The surface stays underneath from the start, so its render context is
    // ready when the stream opens; the backdrop covers it while there is nothing to show.
    Item {
        id: stage
        anchors.fill: parent
        VideoSurface {
            id: videoSurface
            objectName: "playerSurface"
            anchors.fill: parent
            player: screenState.player
            fit: screenState.isPip ? VideoSurface.Cover : VideoSurface.Contain
            // A 32-px line would cover a third of the small window.
            subtitleScale: screenState.isPip ? 0.5 : 1
            // The controls' glass blurs the picture again for each frame it takes: a dozen a
            // second look the same under the blur.
            layerFrameInterval: 83
        }
        Rectangle {
            id: backdrop
            objectName: "playerBackdrop"
            anchors.fill: parent
            visible: !screenState.showsVideo
            color: "black"
            KavroNetworkImage {
                anchors.fill: parent
                visible: page.imageUrl !== ""
                url: page.imageUrl
                memCacheWidth: 1280
                fadeDuration: 250
            }
        }
    }

    // 2. Buffering.
    Rectangle {
        objectName: "playerBuffering"
        visible: screenState.showsBufferingIndicator
        anchors.centerIn: parent
        width: 36 + 2 * 20; height: width; radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.6)
        KavroSpinner { anchors.centerIn: parent; size: 36; strokeWidth: 3; color: "#007AFF" }
    }

    // 3. The one blocking panel.
    Column {
        objectName: "connectingPanel"
        visible: screenState.panel === PlayerScreenState.Connecting
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 16
        KavroSpinner { anchors.horizontalCenter: parent.horizontalCenter; size: 44; strokeWidth: 3; color: "#007AFF" }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Conectando stream de alta velocidad..."
            color: Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: 16
        }
        PlainText {
            objectName: "connectingTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: page.title
            color: "#8E8E93"
            font.pixelSize: 13
        }
    }
    PlayerCard {
        objectName: "signInCard"
        visible: screenState.panel === PlayerScreenState.SignIn
        backdropSource: stage
        maxWidth: 520
        showLogo: true
        heading: "Iniciar sesión para reproducir"
        message: "Para disfrutar del contenido y streaming de alta velocidad en KAVRO, vincula tu cuenta de Telegram o ingresa con tu token."
        primaryText: "Iniciar Sesión"
        primaryName: "signInButton"
        secondaryName: "signInBackButton"
        onPrimary: screenState.signIn()
        onSecondary: screenState.goBack()
    }
    PlayerCard {
        objectName: "planLimitCard"
        visible: screenState.panel === PlayerScreenState.PlanLimit
        backdropSource: stage
        maxWidth: 540
        accent: "#FFD700"
        icon: "crown"
        heading: "Límite de Plan Alcanzado"
        message: screenState.planLimitText
        primaryText: "Ver Planes"
        primaryName: "plansButton"
        secondaryName: "planLimitBackButton"
        onPrimary: screenState.showPlans()
        onSecondary: screenState.goBack()
    }
    PlayerCard {
        objectName: "errorCard"
        visible: screenState.panel === PlayerScreenState.Error
        backdropSource: stage
        maxWidth: 480
        accent: "#FF453A"
        icon: "triangle-alert"
        message: screenState.errorMessage
        messageWeight: Font.DemiBold
        primaryText: "Reintentar"
        primaryName: "retryButton"
        secondaryName: "errorBackButton"
        onPrimary: screenState.retry()
        onSecondary: screenState.goBack()
    }

    // 4. Controls overlay.
    Item {
        objectName: "controlsLayer"
        anchors.fill: parent
        visible: screenState.showsControls
        PlayerControlsOverlay {
            anchors.fill: parent
            screenState: screenState
            backdropSource: stage
            onSpeedSheetRequested: {
                screenState._showSpeedSelector()
                speedSheet.open()
            }
            onTracksSheetRequested: {
                screenState._showAudioSubtitleSelector()
                tracksSheet.open()
            }
        }
    }
    // 5. Resume toast, 6. feedback toast (also over blocking panels: the keys still work there).
    Item {
        objectName: "resumeToastLayer"
        anchors.fill: parent
        visible: !screenState.isPip
        PlayerResumeToast { text: screenState.resumeToastText }
    }
    Item {
        objectName: "feedbackToastLayer"
        anchors.fill: parent
        PlayerFeedbackToast { text: screenState.feedbackText }
    }
    // 7. Next episode: only over its own condition, so it can stand over a blocking card.
    Item {
        objectName: "nextEpisodeLayer"
        anchors.fill: parent
        visible: !screenState.isPip
        PlayerNextEpisodeCard {
            visible: screenState.showsNextEpisodeCard
            screenState: page.screenState
            backdropSource: stage
        }
    }
    Item {
        objectName: "pipLayer"
        anchors.fill: parent
        visible: screenState.isPip && screenState.showsVideo
        PlayerPipOverlay { anchors.fill: parent; screenState: screenState; title: page.title }
    }

    // A sheet has the keys while it shows; then they are the page's again.
    PlayerSpeedSheet { id: speedSheet; screenState: screenState; onClosed: page.forceActiveFocus() }
    PlayerTracksSheet { id: tracksSheet; screenState: screenState; onClosed: page.forceActiveFocus() }
}
