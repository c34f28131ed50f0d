import Ombla

// One person's avatar by their shown name and avatar value.
UserAvatar {
    property var person: null
    name: person ? person.name : ""
    avatar: person && person.avatar ? person.avatar : ""
}
