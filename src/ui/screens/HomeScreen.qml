import Ombla

// Until the home page is built, home shows the title cards in their states.
CardGalleryScreen {
    objectName: "HomeScreen"
}
