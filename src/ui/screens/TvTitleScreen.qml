import Ombla

PlaceholderScreen {}
