import Ombla

EmptySlot {}
