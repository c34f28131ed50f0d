import Ombla

PlaceholderScreen { ChatPanel { x: parent.width - width - 40; y: 120 } }
